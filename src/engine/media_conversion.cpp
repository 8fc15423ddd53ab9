/*
 * Converts one video or audio file by turning the user's media settings into a transcode request,
 * opening the source with the platform transcoder, and writing the result atomically into a
 * reserved output location. requestFor maps the format to a container and bounds sizes, times and
 * GIF limits. The source is opened and checked before the OutputTarget is built, so a name is
 * reserved only for a readable source. MediaError from opening, preparing or writing becomes a
 * ConversionError through translate, and running out of memory becomes a generic media failure.
 */
#include "engine/media_conversion.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "engine/convert_file.h"
#include "engine/output_paths.h"
#include "engine/output_target.h"
#include "platform/media/media_transcoder.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vrix {

namespace fs = std::filesystem;

namespace {

using media::Container;
using media::MediaError;
using media::TranscodeRequest;

// Any non-media format throws formatUnavailable here, before the source is opened.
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
    // uhd caps the long side at 3840, the p sizes cap the short side, and original sets neither.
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
    // Worked example: a gifSeconds of -5 becomes 0.0 through seconds and then 0.1 through the
    // clamp, while 120 becomes 60.
    request.gifSeconds = std::clamp(seconds(options.gifSeconds), 0.1, 60.0);
    return request;
}

// unreadable and cannotWrite keep their own errors; failed falls through and carries the
// transcoder's own message.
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

} // namespace

std::vector<fs::path> convertMedia(const fs::path& source, FileKind kind, OutputFormat format,
                                   const ConversionSettings& settings) {
    // Built outside the try, so a formatUnavailable from containerFor reaches the caller
    // unchanged.
    const TranscodeRequest request = requestFor(format, settings.media);
    try {
        // The source is opened and checked before any folder or name is taken, so an
        // unreadable file leaves nothing behind.
        media::MediaTranscoder transcoder(source);
        // An audio conversion of a file with no audio track is reported as unreadable instead of
        // yielding an empty output.
        if (kind == FileKind::audio && !transcoder.facts().hasAudio)
            throw ConversionError::mediaUnreadable();
        transcoder.prepare(request);

        OutputTarget target(outputFolder(source, settings.output),
                            outputBaseName(source, settings.output), fileExtension(format), source,
                            settings.output.conflict);
        // The transcoder writes straight to the partial path; its failures arrive as MediaError
        // from write, so the callback itself always reports true.
        return {writeFileAtomically(target, [&](const fs::path& partial) {
            transcoder.write(partial);
            return true;
        })};
    } catch (const MediaError& error) {
        throw translate(error);
    } catch (const std::bad_alloc&) {
        throw ConversionError::media(media::message::conversionFailed);
    }
}

} // namespace vrix
