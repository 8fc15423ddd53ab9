/*
 * Pairs each FFmpeg object type with a deleter that calls FFmpeg's own release function, so a
 * std::unique_ptr alias frees it on every exit. Input and output format contexts get separate
 * closers: an opened input is closed as a whole, while an output's I/O context is closed apart
 * from the format context.
 */
#pragma once
// Owning handles for the FFmpeg objects the media layer uses, so every exit frees them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>

namespace vrix::media {

struct InputFormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputFormatCloser {
    void operator()(AVFormatContext* context) const {
        // Closed only when an I/O context exists and the format writes through it; AVFMT_NOFILE
        // formats have none of their own to close.
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FilterGraphCloser {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

using InputFormat = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using OutputFormat = std::unique_ptr<AVFormatContext, OutputFormatCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;
using FilterGraph = std::unique_ptr<AVFilterGraph, FilterGraphCloser>;

} // namespace vrix::media
