/*
 * Runs the decoded frames of one stream through a libavfilter graph. build describes the first
 * frame to a buffer or abuffer source, adds the matching sink, joins both to the "in" and "out"
 * labels of the caller's description and configures the graph. push and pull then use that source
 * and sink, so build must come first. Every failure throws conversionFailed.
 */
#include "platform/media/filter_chain.h"

#include "platform/media/media_error.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <array>

namespace vrix::media {

namespace {

[[noreturn]] void failed() {
    throw MediaError::failed(message::conversionFailed);
}

std::string ratio(AVRational value) {
    return std::to_string(value.num) + "/" + std::to_string(value.den);
}

std::string sourceArguments(const AVFrame& frame, AVRational timeBase, bool video) {
    if (video) {
        AVRational aspect = frame.sample_aspect_ratio;
        // A zero or negative aspect becomes 1/1, square pixels.
        if (aspect.num <= 0 || aspect.den <= 0)
            aspect = AVRational{1, 1};
        return "video_size=" + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
               ":pix_fmt=" + std::to_string(frame.format) + ":time_base=" + ratio(timeBase) +
               ":pixel_aspect=" + ratio(aspect);
    }
    AVChannelLayout layout{};
    // An unordered or empty layout, or one that fails to copy, becomes the default layout for its
    // channel count, at least one: for example, two unordered channels give stereo.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0 ||
        av_channel_layout_copy(&layout, &frame.ch_layout) < 0)
        av_channel_layout_default(&layout, std::max(1, frame.ch_layout.nb_channels));
    std::array<char, 128> name{};
    av_channel_layout_describe(&layout, name.data(), name.size());
    av_channel_layout_uninit(&layout);
    const char* format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame.format));
    return "time_base=" + ratio(timeBase) + ":sample_rate=" + std::to_string(frame.sample_rate) +
           ":sample_fmt=" + (format ? format : "none") + ":channel_layout=" + name.data();
}

struct InOutCloser {
    void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};
using InOut = std::unique_ptr<AVFilterInOut, InOutCloser>;

} // namespace

void FilterChain::build(const AVFrame& first, AVRational timeBase, bool video,
                        const std::string& description, int frameSize) {
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        failed();
    const std::string arguments = sourceArguments(first, timeBase, video);
    if (avfilter_graph_create_filter(&source_, avfilter_get_by_name(video ? "buffer" : "abuffer"),
                                     "in", arguments.c_str(), nullptr, graph_.get()) < 0 ||
        avfilter_graph_create_filter(&sink_,
                                     avfilter_get_by_name(video ? "buffersink" : "abuffersink"),
                                     "out", nullptr, nullptr, graph_.get()) < 0)
        failed();

    InOut outputs(avfilter_inout_alloc());
    InOut inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        failed();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    // Ownership passes to the parse call, which may change the lists; whatever it leaves is freed
    // below, whether or not parsing succeeded.
    AVFilterInOut* inputList = inputs.release();
    AVFilterInOut* outputList = outputs.release();
    const int parsed = avfilter_graph_parse_ptr(graph_.get(), description.c_str(), &inputList,
                                                &outputList, nullptr);
    avfilter_inout_free(&inputList);
    avfilter_inout_free(&outputList);
    if (parsed < 0 || avfilter_graph_config(graph_.get(), nullptr) < 0)
        failed();
    // The sink then hands out audio frames of exactly this many samples.
    if (frameSize > 0)
        av_buffersink_set_frame_size(sink_, static_cast<unsigned>(frameSize));
}

void FilterChain::push(AVFrame* frame) {
    // On success the source takes the frame's references and resets the frame, so it can be
    // reused; a null frame marks the end of the stream.
    if (av_buffersrc_add_frame(source_, frame) < 0)
        failed();
}

bool FilterChain::pull(AVFrame* frame) {
    const int result = av_buffersink_get_frame(sink_, frame);
    // EAGAIN means the chain needs more input and EOF that it is drained; neither is an error, so
    // the caller simply stops pulling.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return false;
    if (result < 0)
        failed();
    return true;
}

AVRational FilterChain::outputTimeBase() const {
    // This may differ from the input's time base once the filters have run.
    return av_buffersink_get_time_base(sink_);
}

} // namespace vrix::media
