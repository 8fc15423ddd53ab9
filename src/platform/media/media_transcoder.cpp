/*
 * Converts one media file into an MP4, MOV, GIF, M4A, WAV or AIFF file, optionally trimmed. The
 * caller opens the source in the constructor, calls prepare to pick streams, sizes and limits,
 * then write, which sets up encoders and the muxer and runs the read, decode, filter, encode and
 * mux loop. All state lives in Impl, shared by these steps: prepare fills what write reads, and
 * write's packet and frame buffers are reused for every packet. Failures leave as MediaError,
 * either unreadable, cannotWrite or failed with an Italian message; AAC sources going into the MOV
 * family untrimmed are copied packet by packet instead of re-encoded.
 */
#include "platform/media/media_transcoder.h"

#include "platform/lifetime/stop_signal.h"
#include "platform/media/ffmpeg_handles.h"
#include "platform/media/ffmpeg_log.h"
#include "platform/media/filter_chain.h"
#include "platform/media/media_geometry.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace vrix::media {

namespace {

// Frames larger than this are refused before any decoder allocates for them.
constexpr int maxFrameSide = 16384;
// The area limit is tighter than the side limit squared: 16384x4096 passes, 16384x16384 does not.
constexpr long long maxFramePixels = 8192LL * 8192;
// The palette pass of an animated GIF holds its whole clip as 32-bit pixels.
constexpr long long maxGifClipBytes = 1LL << 30;

// The AV_TIME_BASE unit in which offsetUs and lengthUs are kept; usToStream converts from it.
constexpr AVRational microseconds{1, AV_TIME_BASE};

[[noreturn]] void fail(const char* text) {
    throw MediaError::failed(text);
}

bool isVideoContainer(Container container) {
    return container == Container::mp4 || container == Container::mov ||
           container == Container::gif;
}

bool isMovFamily(Container container) {
    return container == Container::mp4 || container == Container::mov ||
           container == Container::m4a;
}

// Maps each container to an FFmpeg muxer name; the M4A container uses the "ipod" muxer.
const char* muxerName(Container container) {
    switch (container) {
    case Container::mp4:
        return "mp4";
    case Container::mov:
        return "mov";
    case Container::gif:
        return "gif";
    case Container::m4a:
        return "ipod";
    case Container::wav:
        return "wav";
    case Container::aiff:
        return "aiff";
    }
    // Reached only for a value outside the enumerators.
    return "mp4";
}

// Filter arguments are parsed as C numbers whatever the process locale says.
std::string decimal(double value) {
    // Fixed notation with six decimals: 2.5 gives "2.500000". A conversion that does not fit gives
    // "0".
    std::array<char, 64> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(text.data(), end) : std::string("0");
}

// These errno codes mean the output path or disk failed, which failWrite reports as cannotWrite
// rather than as a conversion failure.
bool isWriteError(int code) {
    for (int error : {EIO, ENOSPC, EDQUOT, EFBIG, EROFS, EACCES, EPERM, ENOENT, ENOTDIR, EISDIR})
        if (code == AVERROR(error))
            return true;
    return false;
}

int64_t usToStream(int64_t value, AVRational timeBase) {
    return av_rescale_q(value, microseconds, timeBase);
}

// Walks a zero-terminated list; a null list contains nothing.
bool contains(const int* list, int value) {
    for (; list && *list; ++list)
        if (*list == value)
            return true;
    return false;
}

// The supported rate nearest to the wanted one, preferring rates no higher than 48 kHz.
int pickSampleRate(const int* supported, int wanted) {
    // A null list means the codec takes any rate. Otherwise the nearest to min(wanted, 48000)
    // wins, earlier entries winning ties: 96000 against {44100, 48000} picks 48000; 22050 against
    // the same list picks 44100.
    if (!supported || contains(supported, wanted))
        return wanted;
    const int target = std::min(wanted, 48000);
    int best = 0;
    for (const int* rate = supported; *rate; ++rate)
        if (best == 0 || std::abs(*rate - target) < std::abs(best - target))
            best = *rate;
    return best > 0 ? best : wanted;
}

// The description is cut to 127 characters; it becomes the channel_layouts value of the audio
// filter.
std::string layoutName(const AVChannelLayout& layout) {
    std::array<char, 128> name{};
    av_channel_layout_describe(&layout, name.data(), name.size());
    return name.data();
}

} // namespace

// Holds every stage of one conversion; open, prepare and write must run in that order, each
// filling fields the next reads.
struct MediaTranscoder::Impl {
    std::filesystem::path sourcePath;
    InputFormat input;
    SourceFacts facts;
    // Stream indices into input, -1 when the file has no usable stream of that kind.
    int videoIndex = -1;
    int audioIndex = -1;

    TranscodeRequest request;
    bool useVideo = false;
    bool useAudio = false;
    bool copyAudio = false;
    CodecContext videoDecoder;
    CodecContext audioDecoder;
    FrameSize sourceSize;
    FrameSize encodedSize; // what the encoder receives
    FrameSize scaledSize;  // what the scaler makes, before any GIF rotation
    int rotation = 0;
    int64_t offsetUs = 0; // source time that becomes 0 in the output
    // Clip length in microseconds; -1 means read to the end of the source.
    int64_t lengthUs = -1;

    OutputFormat output;
    CodecContext videoEncoder;
    CodecContext audioEncoder;
    AVStream* videoOut = nullptr;
    AVStream* audioOut = nullptr;
    FilterChain videoFilter;
    FilterChain audioFilter;
    Frame frame{av_frame_alloc()};
    Frame filtered{av_frame_alloc()};
    Packet packet{av_packet_alloc()};
    Packet encoded{av_packet_alloc()};

    bool videoDone = false;
    bool audioDone = false;
    long long videoFramesDecoded = 0;
    long long videoFramesEncoded = 0;
    long long audioFramesDecoded = 0;
    long long audioSamplesEncoded = 0;
    long long audioPacketsCopied = 0;
    // Last video timestamp sent to the encoder, in the encoder's time base, so duplicates can be
    // dropped.
    int64_t lastVideoPts = AV_NOPTS_VALUE;
    int64_t nextVideoPts = AV_NOPTS_VALUE;
    int64_t nextAudioPts = AV_NOPTS_VALUE;
    // Output timestamp of the first filtered audio sample, in encoder samples; set once by
    // drainAudio.
    int64_t audioBasePts = AV_NOPTS_VALUE;

    // ---- opening ----

    void open(const std::filesystem::path& path) {
        // Silenced before any FFmpeg call so opening a broken file prints nothing.
        silenceFFmpegLog();
        sourcePath = path;
        // The four buffers were allocated by the member initialisers; a failed allocation is
        // reported here as an unreadable source.
        if (!frame || !filtered || !packet || !encoded)
            throw MediaError::unreadable();
        AVDictionary* options = nullptr;
        // A media file must never make FFmpeg reach the network or run other protocols.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        AVFormatContext* context = nullptr;
        const int opened = avformat_open_input(&context, path.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            throw MediaError::unreadable();
        // The handle takes the context only after a successful open; on failure
        // avformat_open_input has already released it.
        input.reset(context);
        if (avformat_find_stream_info(context, nullptr) < 0)
            throw MediaError::unreadable();

        videoIndex = findStream(AVMEDIA_TYPE_VIDEO);
        audioIndex = findStream(AVMEDIA_TYPE_AUDIO);
        facts.hasVideo = videoIndex >= 0;
        facts.hasAudio = audioIndex >= 0;
        if (!facts.hasVideo && !facts.hasAudio)
            throw MediaError::unreadable();
        // An unknown or zero duration leaves facts.duration untouched, and the later duration
        // checks are skipped.
        if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
            facts.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    }

    // The best stream of a type; cover art attached to audio files is not a video.
    int findStream(AVMediaType type) const {
        const int best = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
        // Attached pictures are refused here too, and the scan then takes the first stream of the
        // type that is not one.
        if (best >= 0 && !(input->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return best;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* stream = input->streams[i];
            if (stream->codecpar->codec_type == type &&
                !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                return static_cast<int>(i);
        }
        return -1;
    }

    CodecContext openDecoder(const AVStream* stream, bool threaded) const {
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            throw MediaError::unreadable();
        CodecContext decoder(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
            throw MediaError::unreadable();
        // Lets the decoder stamp frames in the stream's time base, which the frame loop relies on.
        decoder->pkt_timebase = stream->time_base;
        if (threaded) {
            // A thread count of 0 lets FFmpeg pick one; only the video decoder is threaded.
            decoder->thread_count = 0;
            decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        }
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
            throw MediaError::unreadable();
        return decoder;
    }

    // ---- preparing ----

    void prepare(const TranscodeRequest& wanted) {
        request = wanted;
        // Negative times count as 0, and an end of 0 means no end. Start 5 with end 3 is reversed;
        // a start at or past a known duration is past the end.
        const double start = std::max(0.0, request.start);
        const double end = std::max(0.0, request.end);
        if (end > 0 && end <= start)
            fail(message::trimReversed);
        if (facts.duration > 0 && start > 0 && start >= facts.duration)
            fail(message::trimPastEnd);

        if (isVideoContainer(request.container)) {
            if (!facts.hasVideo)
                fail(message::noVideo);
            useVideo = true;
            // A GIF never carries audio; video containers keep audio only when the file has some
            // and the request does not drop it.
            useAudio = request.container != Container::gif && !request.dropAudio && facts.hasAudio;
        } else {
            if (!facts.hasAudio) {
                if (facts.hasVideo)
                    fail(message::noAudioInVideo);
                // Neither audio nor video was already refused in open, so this throw is not
                // reached from there.
                throw MediaError::unreadable();
            }
            useAudio = true;
        }

        const int64_t origin = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
        // The trim start is measured from the file's own start time: a start_time of 1.4 s and a
        // trim start of 10 s give 11,400,000 µs.
        offsetUs = origin + static_cast<int64_t>(std::llround(start * AV_TIME_BASE));
        double length = end > 0 ? end - start : -1.0;
        // A GIF is always bounded: gifSeconds is clamped to 0.1–3600 and caps any trim length, so
        // no end with gifSeconds 5 gives 5 s, a 2 s trim stays 2 s.
        if (request.container == Container::gif) {
            const double seconds = std::clamp(request.gifSeconds, 0.1, 3600.0);
            length = length > 0 ? std::min(length, seconds) : seconds;
        }
        lengthUs = length > 0 ? static_cast<int64_t>(std::llround(length * AV_TIME_BASE)) : -1;

        if (useVideo)
            prepareVideo(length > 0 ? length : facts.duration - start);
        if (useAudio) {
            const AVStream* stream = input->streams[audioIndex];
            // Packets are copied only for AAC into the MOV family with no trim at all, since a
            // copied stream cannot be cut between packets.
            copyAudio = stream->codecpar->codec_id == AV_CODEC_ID_AAC &&
                        isMovFamily(request.container) && start == 0 && end == 0 &&
                        stream->codecpar->sample_rate > 0 &&
                        stream->codecpar->ch_layout.nb_channels > 0;
            if (!copyAudio) {
                audioDecoder = openDecoder(stream, false);
                if (audioDecoder->sample_rate <= 0)
                    throw MediaError::unreadable();
            }
        }
        // Runs before discard flags are set and before any output exists, so a truncated MP4 fails
        // without leaving a partial file.
        checkSamplesWithinFile();
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const bool used = (useVideo && static_cast<int>(i) == videoIndex) ||
                              (useAudio && static_cast<int>(i) == audioIndex);
            // Discarded streams are skipped by the demuxer, so av_read_frame returns packets only
            // of the streams in use.
            input->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
    }

    // MP4 and QuickTime files list where every sample lies: a file cut short is caught here,
    // before anything is written, rather than converted in part.
    void checkSamplesWithinFile() const {
        // Only the QuickTime/MP4 demuxer keeps a sample index with byte positions; other inputs,
        // or inputs without an I/O context, are not checked.
        if (std::strcmp(input->iformat->name, "mov,mp4,m4a,3gp,3g2,mj2") != 0 || !input->pb)
            return;
        const int64_t fileSize = avio_size(input->pb);
        // A size that cannot be known (0 or negative) skips the check.
        if (fileSize <= 0)
            return;
        for (const int index : {useVideo ? videoIndex : -1, useAudio ? audioIndex : -1}) {
            if (index < 0)
                continue;
            AVStream* stream = input->streams[index];
            const int count = avformat_index_get_entries_count(stream);
            for (int i = 0; i < count; ++i) {
                const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
                if (entry && entry->pos + entry->size > fileSize)
                    fail(message::damaged);
            }
        }
    }

    void prepareVideo(double clipSeconds) {
        const AVStream* stream = input->streams[videoIndex];
        sourceSize = {stream->codecpar->width, stream->codecpar->height};
        if (sourceSize.width <= 0 || sourceSize.height <= 0)
            throw MediaError::unreadable();
        // Checked before the decoder is opened, so an oversized frame never reaches an allocation.
        if (sourceSize.width > maxFrameSide || sourceSize.height > maxFrameSide ||
            static_cast<long long>(sourceSize.width) * sourceSize.height > maxFramePixels)
            fail(message::frameTooLarge);

        std::size_t sideDataSize = 0;
        const uint8_t* matrix =
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &sideDataSize);
        // The side data is a 3x3 matrix of 32-bit values; copying it into an array avoids reading
        // it in place.
        if (matrix && sideDataSize >= 9 * sizeof(int32_t)) {
            std::array<int32_t, 9> values{};
            std::memcpy(values.data(), matrix, sizeof(values));
            rotation = displayRotation(values.data());
        }

        if (request.container == Container::gif) {
            // The GIF is sized as shown: 720x576 with aspect 16:15 shows as 768x576; a 90°
            // rotation swaps that to 576x768, and a width of 480 gives 480x640.
            AVRational aspect = stream->codecpar->sample_aspect_ratio;
            if (aspect.num <= 0 || aspect.den <= 0)
                aspect = AVRational{1, 1};
            FrameSize shown{static_cast<int>(std::lround(sourceSize.width * av_q2d(aspect))),
                            sourceSize.height};
            const bool quarterTurn = rotation == 90 || rotation == 270;
            if (quarterTurn)
                shown = {shown.height, shown.width};
            encodedSize = gifSize(shown, std::max(1, request.gifWidth));
            // The scaler runs before the transpose in the GIF filter, so it makes the unrotated
            // shape: 640x480 for the 480x640 GIF above.
            scaledSize =
                quarterTurn ? FrameSize{encodedSize.height, encodedSize.width} : encodedSize;
            const double seconds = clipSeconds > 0 ? clipSeconds : request.gifSeconds;
            // One frame more than duration times rate: 5 s at 10 fps is 51 frames, and 51 x 480 x
            // 640 x 4 bytes is about 63 MB, well under the 1 GiB limit.
            const double frames = std::ceil(seconds * std::max(1, request.gifFPS)) + 1;
            if (frames * encodedSize.width * encodedSize.height * 4 >
                static_cast<double>(maxGifClipBytes))
                fail(message::gifTooLarge);
        } else {
            // Non-GIF video keeps its stored orientation; the rotation travels as a display matrix
            // instead.
            encodedSize = scaledVideoSize(sourceSize, request.maxShortSide, request.maxLongSide);
            scaledSize = encodedSize;
        }
        // Opened last, after every check that can refuse the clip.
        videoDecoder = openDecoder(stream, true);
    }

    // ---- writing ----

    [[noreturn]] void failWrite(int code) const {
        // An errno from the list or an error flag on the output file means the file could not be
        // written; anything else is a conversion failure.
        if (isWriteError(code) || (output && output->pb && output->pb->error < 0))
            throw MediaError::cannotWrite();
        fail(message::conversionFailed);
    }

    void write(const std::filesystem::path& path) {
        AVFormatContext* context = nullptr;
        // The muxer is chosen by name; the path does not pick the format.
        if (avformat_alloc_output_context2(&context, nullptr, muxerName(request.container),
                                           path.c_str()) < 0 ||
            !context)
            fail(message::conversionFailed);
        output.reset(context);
        // Streams, encoders and metadata are all set before the output file is opened and the
        // header written, since the header is built from them.
        copyMetadata();
        if (useVideo)
            setUpVideoEncoder();
        if (useAudio) {
            if (copyAudio)
                setUpAudioCopy();
            else
                setUpAudioEncoder();
        }

        const int opened = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0)
            throw MediaError::cannotWrite();
        AVDictionary* options = nullptr;
        // faststart rewrites the file at the end so the index comes first, GIF loop 0 repeats
        // forever, and rf64 auto switches WAV to RF64 only when it grows too large.
        if (isMovFamily(request.container))
            av_dict_set(&options, "movflags", "+faststart", 0);
        if (request.container == Container::gif)
            av_dict_set(&options, "loop", "0", 0);
        if (request.container == Container::wav)
            av_dict_set(&options, "rf64", "auto", 0);
        const int header = avformat_write_header(output.get(), &options);
        av_dict_free(&options);
        if (header < 0)
            failWrite(header);

        // The file is read from its current position unless a trim start is set.
        if (request.start > 0)
            seekToStart();
        readAll();
        flush();
        // Checked before the trailer, so an empty result throws instead of finishing a file.
        checkProduced();

        const int trailer = av_write_trailer(output.get());
        if (trailer < 0)
            failWrite(trailer);
        // Closing flushes buffered bytes, so a full disk can still show up here.
        if (avio_closep(&output->pb) < 0)
            throw MediaError::cannotWrite();
    }

    // Files with an index land on the keyframe before the start. Without one (MPEG streams)
    // the seek can land past a keyframe, and the decoder then skips to the next one: start a
    // few seconds early so the first frames of the trim are there.
    void seekToStart() {
        const int64_t origin = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
        int64_t target = offsetUs;
        // Only a video stream without index entries starts early, by 3 s but never before the
        // file's start: a 10 s target becomes 7 s. Earlier frames are dropped later by timestamp.
        if (useVideo && avformat_index_get_entries_count(input->streams[videoIndex]) == 0)
            target = std::max(origin, target - 3 * AV_TIME_BASE);
        // Stream -1 takes the target in AV_TIME_BASE units, which offsetUs already is.
        av_seek_frame(input.get(), -1, target, AVSEEK_FLAG_BACKWARD);
    }

    void copyMetadata() {
        av_dict_copy(&output->metadata, input->metadata, 0);
        // Setting a key to null removes it, so the muxer writes its own brand and encoder tags.
        for (const char* key : {"major_brand", "minor_version", "compatible_brands", "encoder"})
            av_dict_set(&output->metadata, key, nullptr, 0);
    }

    void setUpVideoEncoder() {
        AVStream* stream = input->streams[videoIndex];
        const bool gif = request.container == Container::gif;
        // GIF uses FFmpeg's own encoder; H.264 and HEVC use libx264 and libx265 looked up by name,
        // and a build without them fails with encoderMissing.
        const AVCodec* codec =
            gif ? avcodec_find_encoder(AV_CODEC_ID_GIF)
                : avcodec_find_encoder_by_name(request.encoder == VideoEncoder::hevc ? "libx265"
                                                                                     : "libx264");
        if (!codec)
            fail(message::encoderMissing);
        videoEncoder.reset(avcodec_alloc_context3(codec));
        if (!videoEncoder)
            fail(message::conversionFailed);
        AVCodecContext* encoder = videoEncoder.get();
        encoder->width = encodedSize.width;
        encoder->height = encodedSize.height;
        AVDictionary* options = nullptr;
        if (gif) {
            // Each GIF frame lasts one tick of 1/fps, with fps clamped to 1–100.
            const int fps = std::clamp(request.gifFPS, 1, 100);
            encoder->pix_fmt = AV_PIX_FMT_PAL8;
            encoder->time_base = AVRational{1, fps};
            encoder->framerate = AVRational{fps, 1};
        } else {
            encoder->pix_fmt = AV_PIX_FMT_YUV420P;
            // The source's time base is kept so decoded timestamps pass through unchanged; 1/90000
            // stands in when it is invalid.
            encoder->time_base = stream->time_base.num > 0 && stream->time_base.den > 0
                                     ? stream->time_base
                                     : AVRational{1, 90000};
            const AVRational rate = av_guess_frame_rate(input.get(), stream, nullptr);
            // A guessed rate is recorded only when it is positive and at most 240 fps.
            if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240)
                encoder->framerate = rate;
            // The stream's sample aspect takes precedence over the codec parameters'; an unset one
            // leaves the encoder's default.
            AVRational aspect = stream->sample_aspect_ratio.num > 0
                                    ? stream->sample_aspect_ratio
                                    : stream->codecpar->sample_aspect_ratio;
            if (aspect.num > 0 && aspect.den > 0)
                encoder->sample_aspect_ratio = aspect;
            // The output is marked limited range while colour primaries, transfer and space follow
            // the source.
            encoder->color_range = AVCOL_RANGE_MPEG;
            encoder->color_primaries = stream->codecpar->color_primaries;
            encoder->color_trc = stream->codecpar->color_trc;
            encoder->colorspace = stream->codecpar->color_space;
            encoder->thread_count = 0;
            // Sharing quality: x264 CRF 23 at its default preset, x265 CRF 28 one preset faster
            // (its medium costs about twice the time for a small gain).
            if (request.encoder == VideoEncoder::hevc) {
                av_dict_set(&options, "preset", "fast", 0);
                av_dict_set(&options, "crf", "28", 0);
                av_dict_set(&options, "x265-params", "log-level=none", 0);
            } else {
                av_dict_set(&options, "preset", "medium", 0);
                av_dict_set(&options, "crf", "23", 0);
                av_dict_set(&options, "x264-params", "log=-1", 0);
            }
        }
        // Containers that want codec headers out of band, such as MP4, need the encoder told
        // before it opens.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = avcodec_open2(encoder, codec, &options);
        av_dict_free(&options);
        if (opened < 0)
            fail(message::conversionFailed);

        videoOut = avformat_new_stream(output.get(), nullptr);
        if (!videoOut || avcodec_parameters_from_context(videoOut->codecpar, encoder) < 0)
            fail(message::conversionFailed);
        // GIF delays are counted in hundredths of a second, so the GIF stream uses a 1/100 time
        // base whatever the frame rate.
        videoOut->time_base = gif ? AVRational{1, 100} : encoder->time_base;
        videoOut->avg_frame_rate = encoder->framerate;
        videoOut->sample_aspect_ratio = encoder->sample_aspect_ratio;
        // The hvc1 tag is set for every HEVC output.
        if (!gif && request.encoder == VideoEncoder::hevc)
            videoOut->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        // A GIF has its pixels turned by the filter, so it gets no matrix.
        if (!gif)
            keepDisplayMatrix(stream);
    }

    // Players rotate by the display matrix, so it travels with the stream; its translation is in
    // pixels of the frame and follows the new size.
    void keepDisplayMatrix(const AVStream* stream) {
        std::size_t size = 0;
        const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (!matrix || size < 9 * sizeof(int32_t))
            return;
        std::array<int32_t, 9> values{};
        std::memcpy(values.data(), matrix, sizeof(values));
        // Only the translation entries scale, by the height ratio: 3840x2160 coded to 1920x1080
        // halves them, so 2160 becomes 1080.
        const double scale = static_cast<double>(encodedSize.height) / sourceSize.height;
        values[6] = static_cast<int32_t>(std::lround(values[6] * scale));
        values[7] = static_cast<int32_t>(std::lround(values[7] * scale));
        uint8_t* copy =
            av_stream_new_side_data(videoOut, AV_PKT_DATA_DISPLAYMATRIX, sizeof(values));
        if (copy)
            std::memcpy(copy, values.data(), sizeof(values));
    }

    void setUpAudioEncoder() {
        // WAV takes 16-bit little-endian PCM, AIFF 16-bit big-endian, every other audio container
        // AAC.
        const AVCodecID id = request.container == Container::wav    ? AV_CODEC_ID_PCM_S16LE
                             : request.container == Container::aiff ? AV_CODEC_ID_PCM_S16BE
                                                                    : AV_CODEC_ID_AAC;
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec)
            fail(message::encoderMissing);
        audioEncoder.reset(avcodec_alloc_context3(codec));
        if (!audioEncoder)
            fail(message::conversionFailed);
        AVCodecContext* encoder = audioEncoder.get();
        encoder->sample_rate =
            pickSampleRate(codec->supported_samplerates, audioDecoder->sample_rate);
        // The encoder's first listed sample format is used; the filter converts to it.
        encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        chooseLayout(codec, audioDecoder->ch_layout, encoder->ch_layout);
        // A time base of one sample lets drainAudio count timestamps in samples.
        encoder->time_base = AVRational{1, encoder->sample_rate};
        if (id == AV_CODEC_ID_AAC)
            encoder->bit_rate = std::max(96000, 64000 * encoder->ch_layout.nb_channels);
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(encoder, codec, nullptr) < 0)
            fail(message::conversionFailed);
        audioOut = avformat_new_stream(output.get(), nullptr);
        if (!audioOut || avcodec_parameters_from_context(audioOut->codecpar, encoder) < 0)
            fail(message::conversionFailed);
        audioOut->time_base = encoder->time_base;
        copyLanguage();
    }

    // The source's channels when the encoder takes them, otherwise stereo (mono stays mono).
    static void chooseLayout(const AVCodec* codec, const AVChannelLayout& source,
                             AVChannelLayout& chosen) {
        AVChannelLayout wanted{};
        // An unspecified order, no channels or a failed copy fall back to FFmpeg's default layout
        // for 1 to 8 channels.
        if (source.order == AV_CHANNEL_ORDER_UNSPEC || source.nb_channels <= 0 ||
            av_channel_layout_copy(&wanted, &source) < 0)
            av_channel_layout_default(&wanted, std::clamp(source.nb_channels, 1, 8));
        // A codec without a layout list takes any layout.
        bool accepted = codec->ch_layouts == nullptr;
        for (const AVChannelLayout* layout = codec->ch_layouts; layout && layout->nb_channels;
             ++layout)
            accepted = accepted || av_channel_layout_compare(layout, &wanted) == 0;
        if (!accepted) {
            // A refused layout becomes stereo, except mono, which stays mono: 5.1 into a
            // stereo-only encoder gives stereo.
            const int channels = wanted.nb_channels == 1 ? 1 : 2;
            av_channel_layout_uninit(&wanted);
            av_channel_layout_default(&wanted, channels);
        }
        // The struct copy hands any allocation of wanted to chosen, so wanted is not uninitialised
        // afterwards.
        av_channel_layout_uninit(&chosen);
        chosen = wanted;
    }

    void setUpAudioCopy() {
        const AVStream* stream = input->streams[audioIndex];
        audioOut = avformat_new_stream(output.get(), nullptr);
        if (!audioOut || avcodec_parameters_copy(audioOut->codecpar, stream->codecpar) < 0)
            fail(message::conversionFailed);
        // Tag 0 lets the muxer pick its own tag for the target container.
        audioOut->codecpar->codec_tag = 0;
        // Copied packets keep the source's time base; copyAudioPacket rescales to whatever the
        // muxer settles on.
        audioOut->time_base = stream->time_base;
        copyLanguage();
    }

    void copyLanguage() {
        const AVDictionaryEntry* language =
            av_dict_get(input->streams[audioIndex]->metadata, "language", nullptr, 0);
        if (language)
            av_dict_set(&audioOut->metadata, "language", language->value, 0);
    }

    // ---- the frame loop ----

    bool finished() const { return (!useVideo || videoDone) && (!useAudio || audioDone); }

    void readAll() {
        // Only the last packet read decides whether the file ended short.
        bool lastPacketShort = false;
        while (!finished()) {
            throwIfStopped();
            const int read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF)
                break;
            // Any read error other than end of file counts as damage.
            if (read < 0)
                fail(message::damaged);
            // A packet cut short by the end of the file: the file was truncated.
            lastPacketShort = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
            // Packets of a stream that has reached its trim end, and of other streams, are dropped
            // unread.
            if (useVideo && !videoDone && packet->stream_index == videoIndex)
                decode(videoDecoder.get(), packet.get(), true);
            else if (useAudio && !audioDone && packet->stream_index == audioIndex) {
                if (copyAudio)
                    copyAudioPacket();
                else
                    decode(audioDecoder.get(), packet.get(), false);
            }
            av_packet_unref(packet.get());
        }
        // A short last packet matters only when some stream had not yet reached its trim end.
        if (lastPacketShort && !finished())
            fail(message::damaged);
    }

    void decode(AVCodecContext* decoder, const AVPacket* source, bool video) {
        // A null packet puts the decoder into draining, which flush uses.
        const int sent = avcodec_send_packet(decoder, source);
        if (sent == AVERROR(ENOMEM))
            fail(message::conversionFailed);
        // Like players, a damaged packet is skipped; a stream that never decodes is caught later.
        if (sent < 0 && sent != AVERROR(EAGAIN))
            return;
        // Every frame the packet completes is taken; the loop ends on EAGAIN, end of stream or an
        // error.
        while (true) {
            const int received = avcodec_receive_frame(decoder, frame.get());
            if (received < 0)
                return;
            if (video)
                onVideoFrame();
            else
                onAudioFrame();
            av_frame_unref(frame.get());
        }
    }

    void onVideoFrame() {
        // Counted even past the clip end, for checkProduced.
        ++videoFramesDecoded;
        if (videoDone)
            return;
        const AVRational timeBase = input->streams[videoIndex]->time_base;
        // A frame without a timestamp follows the previous frame, using its duration or at least 1
        // tick.
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = nextVideoPts != AV_NOPTS_VALUE ? nextVideoPts : 0;
        const int64_t step = frame->pkt_duration > 0 ? frame->pkt_duration : 1;
        nextVideoPts = pts + step;
        // Moves the frame to output time: with time base 1/90000 and a 10 s offset, a frame at
        // 945000 becomes 45000.
        pts -= usToStream(offsetUs, timeBase);
        // The end is exclusive: a frame at exactly the clip length ends the video.
        if (lengthUs >= 0 && pts >= usToStream(lengthUs, timeBase)) {
            videoDone = true;
            return;
        }
        // Frames before the trim start only exist after a seek and are dropped; untrimmed, a frame
        // before the file's start time keeps its negative timestamp.
        if (pts < 0 && request.start > 0)
            return;
        frame->pts = pts;
        // The filter graph takes its input format from the first kept frame.
        if (!videoFilter.built())
            videoFilter.build(*frame, timeBase, true, videoFilterDescription());
        videoFilter.push(frame.get());
        drainVideo();
    }

    std::string videoFilterDescription() const {
        const std::string size =
            std::to_string(scaledSize.width) + ":" + std::to_string(scaledSize.height);
        // Non-GIF output only needs scaling to the encoded size and 4:2:0.
        if (request.container != Container::gif)
            return "[in]scale=" + size + ":flags=bicubic,format=yuv420p[out]";
        std::string rotate;
        if (rotation == 90)
            rotate = ",transpose=clock";
        else if (rotation == 180)
            rotate = ",hflip,vflip";
        else if (rotation == 270)
            rotate = ",transpose=cclock";
        // eof_action=pass: a clip shorter than one GIF frame still gives that frame.
        return "[in]fps=" + std::to_string(std::clamp(request.gifFPS, 1, 100)) +
               ":eof_action=pass,scale=" + size + ":flags=lanczos,setsar=1" + rotate +
               ",split[a][b];[a]palettegen=stats_mode=full[p];"
               "[b][p]paletteuse=dither=sierra2_4a:diff_mode=rectangle[out]";
    }

    void drainVideo() {
        while (videoFilter.pull(filtered.get())) {
            // Filter time is rescaled to the encoder's time base before the duplicate check, so
            // frames that collide after rescaling are caught.
            filtered->pts =
                av_rescale_q(filtered->pts, videoFilter.outputTimeBase(), videoEncoder->time_base);
            // Encoders need strictly rising timestamps; a repeated one is a duplicate frame.
            if (lastVideoPts == AV_NOPTS_VALUE || filtered->pts > lastVideoPts) {
                lastVideoPts = filtered->pts;
                // Clearing the picture type lets the encoder choose keyframes itself.
                filtered->pict_type = AV_PICTURE_TYPE_NONE;
                forgetReorderedOpaque(*filtered);
                encode(videoEncoder.get(), filtered.get(), videoOut);
                ++videoFramesEncoded;
            }
            av_frame_unref(filtered.get());
        }
    }

    // Decoders stamp every frame with the context's opaque value (unset means AV_NOPTS_VALUE, not
    // zero). FFmpeg's HEVC wrapper copies a set value into a small allocation per frame that only
    // a drained encoder gives back, so a clip stopped midway would leave one behind for every frame
    // of x265's look-ahead. Nothing here reads the value back: frames go in without it.
    static void forgetReorderedOpaque([[maybe_unused]] AVFrame& frame) {
#if LIBAVUTIL_VERSION_MAJOR < 59 // the field is gone from later FFmpeg, with the allocation
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        frame.reordered_opaque = 0;
#pragma GCC diagnostic pop
#endif
    }

    void onAudioFrame() {
        // Counted even past the clip end, for checkProduced.
        ++audioFramesDecoded;
        if (audioDone)
            return;
        const AVRational timeBase = input->streams[audioIndex]->time_base;
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = nextAudioPts != AV_NOPTS_VALUE ? nextAudioPts : 0;
        // The next expected timestamp follows the samples: 1024 samples at 48 kHz in a 1/48000
        // time base adds 1024.
        if (frame->sample_rate > 0)
            nextAudioPts =
                pts + av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, timeBase);
        // Frames before the trim start are kept here; atrim in the filter cuts them at sample
        // precision.
        pts -= usToStream(offsetUs, timeBase);
        if (lengthUs >= 0 && pts >= usToStream(lengthUs, timeBase)) {
            audioDone = true;
            return;
        }
        frame->pts = pts;
        if (!audioFilter.built())
            audioFilter.build(*frame, timeBase, false, audioFilterDescription(),
                              audioEncoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE
                                  ? 0
                                  : audioEncoder->frame_size);
        audioFilter.push(frame.get());
        drainAudio();
    }

    std::string audioFilterDescription() const {
        std::string chain = "[in]";
        // atrim start=0 drops samples stamped before output zero; end cuts at the clip length, so
        // lengthUs 2,500,000 gives end=2.500000.
        if (request.start > 0 || lengthUs >= 0) {
            chain += "atrim=start=0";
            if (lengthUs >= 0)
                chain += ":end=" + decimal(static_cast<double>(lengthUs) / AV_TIME_BASE);
            chain += ",";
        }
        const std::string rate = std::to_string(audioEncoder->sample_rate);
        // aresample converts the rate, and aformat pins format, rate and layout to the encoder's.
        return chain + "aresample=" + rate +
               ",aformat=sample_fmts=" + av_get_sample_fmt_name(audioEncoder->sample_fmt) +
               ":sample_rates=" + rate + ":channel_layouts=" + layoutName(audioEncoder->ch_layout) +
               "[out]";
    }

    void drainAudio() {
        while (audioFilter.pull(filtered.get())) {
            // Timestamps follow the samples, from where the first one belongs.
            if (audioBasePts == AV_NOPTS_VALUE)
                audioBasePts =
                    std::max<int64_t>(0, av_rescale_q(filtered->pts, audioFilter.outputTimeBase(),
                                                      audioEncoder->time_base));
            filtered->pts = audioBasePts + audioSamplesEncoded;
            audioSamplesEncoded += filtered->nb_samples;
            encode(audioEncoder.get(), filtered.get(), audioOut);
            av_frame_unref(filtered.get());
        }
    }

    void copyAudioPacket() {
        const AVRational timeBase = input->streams[audioIndex]->time_base;
        // Copying only happens untrimmed, so the offset is the file's start time alone.
        const int64_t offset = usToStream(offsetUs, timeBase);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= offset;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= offset;
        av_packet_rescale_ts(packet.get(), timeBase, audioOut->time_base);
        packet->stream_index = audioOut->index;
        // The input byte position means nothing in the output file.
        packet->pos = -1;
        mux(packet.get());
        ++audioPacketsCopied;
    }

    void encode(AVCodecContext* encoder, const AVFrame* source, AVStream* stream) {
        // A null frame drains the encoder; end of file is accepted for an encoder already drained.
        const int sent = avcodec_send_frame(encoder, source);
        if (sent < 0 && sent != AVERROR_EOF)
            fail(message::conversionFailed);
        while (true) {
            // Draining an encoder at the end (a GIF's whole clip, x264's look-ahead) is many
            // frames of work: a quit is heard between two of them too.
            throwIfStopped();
            const int received = avcodec_receive_packet(encoder, encoded.get());
            // EAGAIN means the encoder wants more input, end of file means it is fully drained.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0)
                fail(message::conversionFailed);
            encoded->stream_index = stream->index;
            // Packets carry the encoder's time base and are rescaled to the stream's, which the
            // muxer may have changed in the header.
            av_packet_rescale_ts(encoded.get(), encoder->time_base, stream->time_base);
            mux(encoded.get());
        }
    }

    void mux(AVPacket* source) {
        // Interleaving orders audio and video packets by time before writing.
        const int written = av_interleaved_write_frame(output.get(), source);
        if (written < 0)
            failWrite(written);
    }

    void flush() {
        // Decoders, then filters, then encoders: each stage is drained only after the one feeding
        // it, so no frame is left inside.
        if (useVideo && !videoDone)
            decode(videoDecoder.get(), nullptr, true);
        if (useAudio && !audioDone && !copyAudio)
            decode(audioDecoder.get(), nullptr, false);
        if (videoFilter.built()) {
            videoFilter.push(nullptr);
            drainVideo();
        }
        if (audioFilter.built()) {
            audioFilter.push(nullptr);
            drainAudio();
        }
        // Encoders exist only for streams in use; copied audio has none.
        if (videoEncoder)
            encode(videoEncoder.get(), nullptr, videoOut);
        if (audioEncoder)
            encode(audioEncoder.get(), nullptr, audioOut);
    }

    // A stream with nothing in it, or nothing after the trim start, gives no output.
    void checkProduced() const {
        const bool noVideo = useVideo && videoFramesEncoded == 0;
        // Audio is required only for audio-only outputs; a video whose audio came out empty still
        // passes.
        const bool audioWanted = useAudio && !useVideo;
        const bool noAudio = audioWanted && audioSamplesEncoded == 0 && audioPacketsCopied == 0;
        if (!noVideo && !noAudio)
            return;
        const long long decoded = noVideo ? videoFramesDecoded : audioFramesDecoded;
        // Frames that decoded but were all cut by the trim mean the start lay past the real end.
        if (request.start > 0 && decoded > 0)
            fail(message::trimPastEnd);
        throw MediaError::unreadable();
    }
};

// The source is opened in the constructor, so an unreadable file throws before the object exists.
MediaTranscoder::MediaTranscoder(const std::filesystem::path& source)
    : impl_(std::make_unique<Impl>()) {
    impl_->open(source);
}

// Defined here, where Impl is complete, as unique_ptr's deleter needs.
MediaTranscoder::~MediaTranscoder() = default;

const SourceFacts& MediaTranscoder::facts() const {
    return impl_->facts;
}

// Must come before write, which uses the streams, sizes and decoders chosen here.
void MediaTranscoder::prepare(const TranscodeRequest& request) {
    impl_->prepare(request);
}

// Runs the whole conversion into `output`.
void MediaTranscoder::write(const std::filesystem::path& output) {
    impl_->write(output);
}

} // namespace vrix::media
