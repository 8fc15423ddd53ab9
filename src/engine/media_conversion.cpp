#include "engine/media_conversion.h"

#include "engine/conversion_error.h"
#include "engine/output_paths.h"
#include "platform/media/media_transcoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace vrix {

namespace fs = std::filesystem;

namespace {

using media::Container;
using media::MediaError;
using media::TranscodeRequest;

Container containerFor(OutputFormat format) {
    switch (format) {
    case OutputFormat::mp4:
        return Container::mp4;
    case OutputFormat::mov:
        return Container::mov;
    case OutputFormat::animatedGIF:
        return Container::gif;
    case OutputFormat::m4a:
        return Container::m4a;
    case OutputFormat::wav:
        return Container::wav;
    case OutputFormat::aiff:
        return Container::aiff;
    default:
        throw ConversionError::formatUnavailable(format);
    }
}

// Stored settings may be hand-edited: a time that is not a finite positive number means none.
double seconds(double value) {
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

TranscodeRequest requestFor(OutputFormat format, const MediaOptions& options) {
    TranscodeRequest request;
    request.container = containerFor(format);
    request.encoder =
        options.codec == VideoCodec::hevc ? media::VideoEncoder::hevc : media::VideoEncoder::h264;
    switch (options.size) {
    case VideoSize::original:
        break;
    case VideoSize::uhd:
        request.maxLongSide = 3840;
        break;
    case VideoSize::p1080:
        request.maxShortSide = 1080;
        break;
    case VideoSize::p720:
        request.maxShortSide = 720;
        break;
    case VideoSize::p540:
        request.maxShortSide = 540;
        break;
    case VideoSize::p480:
        request.maxShortSide = 480;
        break;
    }
    request.dropAudio = options.removeAudio;
    request.start = seconds(options.trimStart);
    request.end = seconds(options.trimEnd);
    // GIF limits: beyond them a GIF is neither playable nor shareable.
    request.gifWidth = std::clamp(options.gifWidth, 16, 3840);
    request.gifFPS = std::clamp(options.gifFPS, 1, 50);
    request.gifSeconds = std::clamp(seconds(options.gifSeconds), 0.1, 60.0);
    return request;
}

ConversionError translate(const MediaError& error) {
    switch (error.kind()) {
    case MediaError::Kind::unreadable:
        return ConversionError::mediaUnreadable();
    case MediaError::Kind::cannotWrite:
        return ConversionError::cannotWrite();
    case MediaError::Kind::failed:
        break;
    }
    return ConversionError::media(error.what());
}

std::string randomTag() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (int i = 0; i < 10; ++i)
        tag += digits[generator() % 36];
    return tag;
}

// A hidden file beside the final location (same file system, so the rename is atomic), removed
// again unless the output was committed.
class TemporaryOutput {
public:
    explicit TemporaryOutput(const fs::path& target) : target_(target) {
        const fs::path folder = target.parent_path();
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::string name(".");
            name += target.filename().string();
            name += '.';
            name += randomTag();
            name += ".tmp";
            path_ = folder / name;
            const int descriptor =
                ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                ::close(descriptor);
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw ConversionError::cannotWrite();
    }
    ~TemporaryOutput() {
        if (!committed_)
            ::unlink(path_.c_str());
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const fs::path& path() const { return path_; }

    void commit() {
        const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        bool ok = descriptor >= 0 && ::fsync(descriptor) == 0;
        if (descriptor >= 0)
            ok = ::close(descriptor) == 0 && ok;
        if (!ok || ::rename(path_.c_str(), target_.c_str()) != 0)
            throw ConversionError::cannotWrite();
        committed_ = true;
    }

private:
    fs::path target_;
    fs::path path_;
    bool committed_ = false;
};

} // namespace

std::vector<fs::path> convertMedia(const fs::path& source, FileKind kind, OutputFormat format,
                                   const ConversionSettings& settings) {
    const TranscodeRequest request = requestFor(format, settings.media);
    try {
        // The source is opened and checked before any folder or name is taken, so an
        // unreadable file leaves nothing behind.
        media::MediaTranscoder transcoder(source);
        if (kind == FileKind::audio && !transcoder.facts().hasAudio)
            throw ConversionError::mediaUnreadable();
        transcoder.prepare(request);

        const std::string baseName = source.stem().string() + settings.output.suffix;
        const fs::path folder = outputFolder(source, settings.output);
        const fs::path location = PathReservations::shared().reserve(
            folder, baseName, fileExtension(format), source, settings.output.conflict);
        TemporaryOutput output(location);
        transcoder.write(output.path());
        output.commit();
        return {location};
    } catch (const MediaError& error) {
        throw translate(error);
    } catch (const std::bad_alloc&) {
        throw ConversionError::media(media::message::conversionFailed);
    }
}

} // namespace vrix
