#pragma once
// One source file in, one audio or video file out, through the FFmpeg libraries. Decoding,
// scaling, trimming and encoding stream frame by frame: memory stays bounded by what the codecs
// themselves hold, whatever the length of the file (the GIF palette pass excepted, which keeps
// its short clip).

#include "platform/media/media_error.h"

#include <filesystem>
#include <memory>

namespace vrix::media {

enum class Container { mp4, mov, gif, m4a, wav, aiff };
enum class VideoEncoder { h264, hevc };

struct TranscodeRequest {
    Container container = Container::mp4;

    // mp4, mov: codec and size limits (0: none). The audio track is re-encoded to AAC, or copied
    // when it already is AAC and is not trimmed, unless dropped.
    VideoEncoder encoder = VideoEncoder::h264;
    int maxShortSide = 0;
    int maxLongSide = 0;
    bool dropAudio = false;

    // gif: width (never enlarged), frame rate; the clip runs from `start` for `gifSeconds`.
    int gifWidth = 480;
    int gifFPS = 10;
    double gifSeconds = 6.0;

    // Seconds from the beginning of the file; end 0 means up to the end.
    double start = 0.0;
    double end = 0.0;
};

struct SourceFacts {
    bool hasVideo = false;
    bool hasAudio = false;
    double duration = 0.0; // seconds, 0 when unknown
};

class MediaTranscoder {
public:
    // Opens and probes the source; throws MediaError unreadable when FFmpeg cannot.
    explicit MediaTranscoder(const std::filesystem::path& source);
    ~MediaTranscoder();
    MediaTranscoder(const MediaTranscoder&) = delete;
    MediaTranscoder& operator=(const MediaTranscoder&) = delete;

    const SourceFacts& facts() const;

    // Checks the request against the source and opens the decoders, before any output exists.
    // Throws MediaError.
    void prepare(const TranscodeRequest& request);

    // Writes the whole output to `output` (created or replaced). Throws MediaError, or
    // WorkStopped between two packets once the program quits; the caller removes what was
    // written either way.
    void write(const std::filesystem::path& output);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vrix::media
