/*
 * Produces one thumbnail picture from a video file, or nothing. videoFrame starts a Deadline and
 * calls decodeFrame, which opens the file with an interrupt callback tied to that deadline, picks
 * the best video stream, opens its decoder, seeks about a second in, and feeds packets until the
 * first frame comes out. picture then converts that frame to a bounded RGB image and turned
 * applies the stream's rotation. The deadline is shared by FFmpeg's blocking reads, through
 * interrupt, and by the packet loop, and any failure along the way ends in nullopt.
 */
#include "platform/media/video_frame.h"

#include "platform/media/ffmpeg_handles.h"
#include "platform/media/ffmpeg_log.h"
#include "platform/media/media_geometry.h"

extern "C" {
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vrix::media {

namespace {

using Clock = std::chrono::steady_clock;

// Frames beyond these are refused rather than decoded.
constexpr int maxFrameSide = 16384;
// Area cap of 67,108,864 pixels: 16384 x 4096 still passes, but 16384 x 8192 is refused although
// both sides are within maxFrameSide.
constexpr long long maxFramePixels = 8192LL * 8192;
// A file that yields no picture within this many packets (of any stream) is given up.
constexpr int maxPackets = 5000;
// Videos longer than twice this are shown from here: the very first frame is often black.
constexpr std::int64_t seekTarget = AV_TIME_BASE;

// Its address is stored in the format context's interrupt callback, so it must outlive that
// context; videoFrame keeps it on its stack for the whole call.
struct Deadline {
    Clock::time_point end;
    bool passed() const { return Clock::now() > end; }
};

// Stops FFmpeg's reading (and its waiting on slow input) once the deadline has passed.
int interrupt(void* opaque) {
    // A nonzero return makes FFmpeg abandon the blocking call with an error, which decodeFrame
    // then treats as failure.
    return static_cast<const Deadline*>(opaque)->passed() ? 1 : 0;
}

struct ScalerCloser {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Checked twice: on the stream's declared size before a decoder is opened, and again on each
// decoded frame, whose size can differ from the declared one.
bool sizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= maxFrameSide && height <= maxFrameSide &&
           static_cast<long long>(width) * height <= maxFramePixels;
}

// The display matrix has nine int32 values; shorter side data is ignored as no rotation. The
// values are copied into an array rather than read in place, so the side data's alignment does not
// matter.
int clockwiseRotation(const AVStream* stream) {
    std::size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(int32_t))
        return 0;
    std::array<int32_t, 9> values{};
    std::memcpy(values.data(), matrix, sizeof(values));
    return displayRotation(values.data());
}

// The frame as shown (pixel aspect applied), scaled to fit maxSide, as an RGB image.
std::optional<Image> picture(const AVFrame& frame, AVRational aspect, int maxSide) {
    if (!sizeAllowed(frame.width, frame.height))
        return std::nullopt;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = AVRational{1, 1};
    // Worked example: a 720x576 frame with aspect 16:15 shows as 768x576; with maxSide 256, scale
    // is 1/3, giving 256x192.
    const double shownWidth = frame.width * av_q2d(aspect);
    const double shownHeight = frame.height;
    // Capping scale at 1.0 keeps small frames at their shown size instead of enlarging them.
    const double scale = std::min(1.0, maxSide / std::max(shownWidth, shownHeight));
    // The clamp keeps a very thin frame at least one pixel on its short side.
    const int width = std::clamp(static_cast<int>(std::lround(shownWidth * scale)), 1, maxSide);
    const int height = std::clamp(static_cast<int>(std::lround(shownHeight * scale)), 1, maxSide);

    // One scaler does the pixel format conversion and the resize together; area averaging suits
    // the downscaling done here.
    std::unique_ptr<SwsContext, ScalerCloser> scaler(
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                       height, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::nullopt;
    // Rows are tightly packed, three bytes per RGB pixel, and the single plane matches that
    // layout.
    const int rowBytes = width * 3;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(rowBytes) * height);
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {rowBytes, 0, 0, 0};
    // sws_scale returns the number of output rows written; anything other than the full height is
    // treated as failure.
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) !=
        height)
        return std::nullopt;
    return Image::fromPixels(pixels.data(), width, height, 3);
}

std::optional<Image> turned(const Image& image, int clockwise) {
    if (clockwise == 0)
        return image;
    // Only 90 and 180 are matched explicitly; every other nonzero value is turned as 270.
    const VipsAngle angle = clockwise == 90    ? VIPS_ANGLE_D90
                            : clockwise == 180 ? VIPS_ANGLE_D180
                                               : VIPS_ANGLE_D270;
    try {
        // copy_memory renders the rotated image into memory here, so any libvips failure surfaces
        // inside this try.
        return Image(image.vips().rot(angle).copy_memory());
    } catch (const vips::VError&) {
        // The libvips error buffer is cleared so this failure is not reported with a later,
        // unrelated one.
        vips_error_clear();
        return std::nullopt;
    }
}

std::optional<Image> decodeFrame(const std::filesystem::path& source, int maxSide,
                                 Deadline& deadline) {
    // The context is allocated first so the interrupt callback is already in place while
    // avformat_open_input reads, which can itself block.
    AVFormatContext* opening = avformat_alloc_context();
    if (opening == nullptr)
        return std::nullopt;
    opening->interrupt_callback.callback = interrupt;
    opening->interrupt_callback.opaque = &deadline;
    if (avformat_open_input(&opening, source.c_str(), nullptr, nullptr) < 0)
        return std::nullopt; // the context is freed on failure
    InputFormat input(opening);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return std::nullopt;

    const AVCodec* codec = nullptr;
    // Picks the stream FFmpeg rates best among the video streams and also returns a decoder for
    // it.
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr)
        return std::nullopt;
    const AVStream* stream = input->streams[index];
    if (!sizeAllowed(stream->codecpar->width, stream->codecpar->height))
        return std::nullopt;

    CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return std::nullopt;
    decoder->thread_count = 1; // one small picture: the pool already runs several at once
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return std::nullopt;

    if (input->duration != AV_NOPTS_VALUE && input->duration > 2 * seekTarget) {
        // With stream index -1 the target is in AV_TIME_BASE units; the backward flag lands on a
        // keyframe at or before it. If that seek fails, the file is rewound to its start.
        if (av_seek_frame(input.get(), -1, seekTarget, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(input.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
    }

    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!packet || !frame)
        return std::nullopt;
    const AVRational aspect =
        av_guess_sample_aspect_ratio(input.get(), input->streams[index], nullptr);
    const int rotation = clockwiseRotation(stream);
    const auto take = [&]() -> std::optional<Image> {
        const auto image = picture(*frame, aspect, maxSide);
        return image ? turned(*image, rotation) : std::nullopt;
    };

    // After end of file, a single null packet puts the decoder into drain mode, and from then on
    // frames are only received, never sent.
    bool draining = false;
    // Only packets actually read count toward maxPackets, including those of other streams; the
    // deadline is checked again on every pass.
    for (int packets = 0; packets < maxPackets && !deadline.passed();) {
        if (!draining) {
            const int read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (read < 0) {
                return std::nullopt;
            } else {
                ++packets;
                const bool ours = packet->stream_index == index;
                const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
                av_packet_unref(packet.get());
                // Both skips go straight back to reading, so a decoder that has rejected a packet
                // is not polled for a frame.
                if (!ours || sent < 0)
                    continue; // another stream's packet, or a damaged one: read on
            }
        }
        // EAGAIN, meaning the decoder wants more input, falls through and the loop reads the next
        // packet.
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0)
            return take();
        // Once drained, a miss means no frame will ever come.
        if (draining || received == AVERROR_EOF)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// The deadline starts here, so opening and probing the file count against timeLimit together with
// decoding.
std::optional<Image> videoFrame(const std::filesystem::path& source, int maxSide,
                                std::chrono::milliseconds timeLimit) {
    if (maxSide < 1)
        return std::nullopt;
    silenceFFmpegLog();
    initializeImaging();
    Deadline deadline{Clock::now() + timeLimit};
    try {
        return decodeFrame(source, maxSide, deadline);
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

} // namespace vrix::media
