/*
 * Checks one source against its kind and the chosen format, then converts image sources to image
 * formats into a newly reserved output path.
 */
#include "convert_file.h"

#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/output_paths.h"
#include "model/file_kind.h"

namespace vrix::bench {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> convertImage(const fs::path& source, const ConversionSettings& settings) {
    const fs::path folder = outputFolder(source, settings.output);
    // The name is the source's stem plus the output suffix. It is reserved in the shared
    // PathReservations under the configured conflict policy. For example, photo.heic with suffix
    // -web and JPEG asks for photo-web with JPEG's extension.
    const fs::path output = PathReservations::shared().reserve(
        folder, source.stem().string() + settings.output.suffix, fileExtension(settings.format),
        source, settings.output.conflict);
    zaduravOmage(source, output, settings.format, settings.image);
    return {output};
}

} // namespace

std::vector<fs::path> convertFile(const fs::path& source, const ConversionSettings& settings) {
    const FileKind kind = fileKind(source);
    if (kind == FileKind::unsupported)
        throw ConversionError::incompatible("Tipo di file non supportato");
    // Throws before any path is reserved when the format is unavailable for this source, its kind
    // or an active size limit.
    if (const auto reason =
            unavailableReason(settings.format, source, settings.image.sizeLimitActive(), kind))
        throw ConversionError::incompatible(*reason);
    if (kind == FileKind::image && isImageFormat(settings.format))
        return convertImage(source, settings);
    throw ConversionError::incompatible("not handled by the benchmark yet");
}

} // namespace vrix::bench
