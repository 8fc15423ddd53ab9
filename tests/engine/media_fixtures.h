/*
 * Test helpers for the media conversion tests: a self-deleting temporary folder, shell wrappers
 * around the ffmpeg program to generate sources, a libavformat remuxer that adds a rotation
 * matrix, and a Probe that reports the container, first video and audio streams, and video packet
 * count of a file. Small binary file read, write and listing helpers complete the set. Everything
 * is header-only and inline.
 */
#pragma once
// Tiny generated audio and video sources, and a libavformat probe of what a conversion wrote.
// Sources come from the ffmpeg program's test patterns and tones; the rotated one is remuxed
// here with a display matrix, which that program cannot add itself.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vrix::testing {

namespace fs = std::filesystem;

// A uniquely named directory under the system temp path. It is created on construction and removed
// recursively on destruction, and it is non-copyable so only one object deletes it.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        // Two random_device draws make collisions between concurrent test runs unlikely.
        path_ = fs::temp_directory_path() /
                ("vrix-media-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(path_);
    }
    // Errors are swallowed because a destructor must not throw.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Returns true only for exit status 0. The -y flag overwrites existing targets, and -nostdin keeps
// ffmpeg from reading the terminal.
inline bool runFFmpeg(const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

inline std::string quoted(const fs::path& path) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + string once inlined.
    std::string text = "'";
    text.append(path.string()).push_back('\'');
    return text;
}

// Video test pattern with an optional 440 Hz stereo tone, H.264 + AAC unless told otherwise.
inline std::string patternArguments(const std::string& size, double seconds, bool audio,
                                    const std::string& extra = "") {
    // Inputs are testsrc2 video at 15 fps and, optionally, a 48 kHz sine. The caller's extra flags
    // come last, so they apply as output options.
    std::string arguments =
        "-f lavfi -i testsrc2=size=" + size + ":rate=15:duration=" + std::to_string(seconds);
    if (audio)
        arguments += " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                     std::to_string(seconds) + " -ac 2 -c:a aac -b:a 96k";
    // The trailing space lets the caller append the quoted output path directly.
    return arguments + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p " + extra + " ";
}

// A copy of a video file whose video stream carries a display matrix of `degrees` clockwise.
inline bool remuxWithRotation(const fs::path& from, const fs::path& to, int degrees) {
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, from.c_str(), nullptr, nullptr) < 0)
        return false;
    bool ok = avformat_find_stream_info(input, nullptr) >= 0;
    AVFormatContext* output = nullptr;
    ok = ok && avformat_alloc_output_context2(&output, nullptr, nullptr, to.c_str()) >= 0;
    for (unsigned i = 0; ok && i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar) >= 0;
        if (!ok)
            break;
        // A zero tag lets the output muxer choose one valid for its container instead of
        // inheriting the input's.
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            ok = matrix != nullptr;
            if (ok)
                av_display_rotation_set(matrix, degrees);
        }
    }
    ok = ok && avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(output, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(input, packet) >= 0) {
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        // Clears the input byte position, which has no meaning in the new file.
        packet->pos = -1;
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    ok = ok && av_write_trailer(output) >= 0;
    // Frees the output even after a failed step, closing its I/O first if it was opened.
    if (output) {
        if (output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }
    avformat_close_input(&input);
    return ok;
}

// What probe found in a file. Fields stay at their defaults when the file cannot be opened or the
// stream is absent.
struct Probe {
    bool opened = false;
    std::string format;     // demuxer names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    double duration = 0;    // seconds
    std::string videoCodec; // empty: no video stream
    std::string videoTag;   // the four-character code, e.g. "hvc1"
    int width = 0;
    int height = 0;
    int rotation = 0; // clockwise degrees of the display matrix
    long long videoFrames = 0;
    std::string audioCodec; // empty: no audio stream
    int sampleRate = 0;
    int channels = 0;
    long long audioBitRate = 0;
};

// Opens the file, takes the container name and duration, records the first video and first audio
// stream, and then reads every packet to count those of the video stream.
inline Probe probe(const fs::path& path) {
    Probe result;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return result;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return result;
    }
    result.opened = true;
    result.format = context->iformat->name;
    if (context->duration != AV_NOPTS_VALUE)
        result.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
    int videoIndex = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* parameters = stream->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && result.videoCodec.empty()) {
            videoIndex = static_cast<int>(i);
            result.videoCodec = avcodec_get_name(parameters->codec_id);
            // Unpacks the codec tag from least to most significant byte, giving its four
            // characters in file order. The tag is left empty when it is 0.
            for (int shift = 0; shift < 32 && parameters->codec_tag; shift += 8)
                result.videoTag += static_cast<char>((parameters->codec_tag >> shift) & 0xff);
            result.width = parameters->width;
            result.height = parameters->height;
            std::size_t size = 0;
            const uint8_t* matrix =
                av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
            if (matrix && size >= 9 * sizeof(int32_t)) {
                int32_t values[9];
                std::memcpy(values, matrix, sizeof(values));
                // av_display_rotation_get returns a counterclockwise angle, so it is negated to
                // report clockwise degrees.
                const double angle = -av_display_rotation_get(values);
                // Normalizes into 0..359, for example -90 → (-90 % 360 + 360) % 360 = 270.
                result.rotation = (static_cast<int>(std::lround(angle)) % 360 + 360) % 360;
            }
        } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && result.audioCodec.empty()) {
            result.audioCodec = avcodec_get_name(parameters->codec_id);
            result.sampleRate = parameters->sample_rate;
            result.channels = parameters->ch_layout.nb_channels;
            result.audioBitRate = parameters->bit_rate;
        }
    }
    AVPacket* packet = av_packet_alloc();
    // Packets are only read when there is a video stream; audio-only files keep videoFrames at 0.
    while (videoIndex >= 0 && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == videoIndex)
            ++result.videoFrames;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return result;
}

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Sizes the buffer from the file's size on disk. fs::file_size throws if the file is missing.
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline void writeAll(const fs::path& path, const std::string& bytes) {
    // The temporary stream truncates or creates the file and closes when the statement ends.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, sorted, hidden files included.
inline std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> result;
    // Lists the folder non-recursively.
    for (const auto& entry : fs::directory_iterator(folder))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace vrix::testing
