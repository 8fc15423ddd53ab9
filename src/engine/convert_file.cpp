#include "engine/convert_file.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "engine/converter_boundary.h"
#include "engine/documents.h"
#include "engine/image_pipeline.h"
#include "engine/media_conversion.h"
#include "engine/output_paths.h"
#include "engine/output_target.h"
#include "engine/pdf_pages.h"
#include "engine/pdf_to_images.h"
#include "engine/searchable_pdf.h"
#include "platform/files/regular_file.h"
#include "platform/lifetime/stop_signal.h"

#include <limits>

namespace vrix {

namespace {

namespace fs = std::filesystem;

// Chooses the folder and claims a unique name there for one output.
OutputTarget reserveOutput(const fs::path& source, std::string_view extension,
                           const OutputOptions& options) {
    return OutputTarget(outputFolder(source, options), outputBaseName(source, options), extension,
                        source, options.conflict);
}

// For outputs made in memory first: nothing is reserved or created until the bytes exist.
std::vector<fs::path> writeMadeInMemory(const fs::path& source, std::string_view extension,
                                        const OutputOptions& options, const std::string& bytes) {
    OutputTarget target = reserveOutput(source, extension, options);
    return {writeFileAtomically(target, bytes)};
}

std::vector<fs::path> convertImage(const fs::path& source, OutputFormat format,
                                   const ConversionSettings& settings) {
    if (format == OutputFormat::pdf) {
        const std::string pdf = imagePagePDF(source, settings.image, settings.document);
        return writeMadeInMemory(source, "pdf", settings.output, pdf);
    }
    OutputTarget target = reserveOutput(source, fileExtension(format), settings.output);
    return {zaduravOmage(source, target, format, settings.image)};
}

std::vector<fs::path> convertDocument(const fs::path& source, OutputFormat format,
                                      const ConversionSettings& settings) {
    const AttributedString text = loadDocument(source, settings.document);
    if (format == OutputFormat::pdf)
        return writeMadeInMemory(source, "pdf", settings.output,
                                 renderPDF(text, settings.document));
    const std::string bytes = documentData(text, format);
    return writeMadeInMemory(source, fileExtension(format), settings.output, bytes);
}

std::vector<fs::path> convertPDF(const fs::path& source, OutputFormat format,
                                 const ConversionSettings& settings) {
    switch (format) {
    case OutputFormat::txt: {
        const auto document = openPDFDocument(source);
        OutputTarget target = reserveOutput(source, "txt", settings.output);
        return {writeFileAtomically(target, document->fullText())};
    }
    case OutputFormat::pdf: {
        // Without a limit the lighter copy still drops attributes and keeps the smallest form.
        const long long budget = settings.image.sizeLimitActive()
                                     ? settings.image.byteBudget()
                                     : std::numeric_limits<long long>::max();
        const std::string pdf = SearchablePDF::compress(source, budget, settings.image);
        return writeMadeInMemory(source, "pdf", settings.output, pdf);
    }
    default:
        return convertPDFToImages(source, format, settings.image, settings.output);
    }
}

std::vector<fs::path> convertSource(const fs::path& given, FileKind kind, OutputFormat format,
                                    const ConversionSettings& settings) {
    // A package typed as "Lettera.rtfd/" is the folder "Lettera.rtfd": named and placed alike.
    const fs::path source = withoutTrailingSeparators(given);
    // A job that comes to its turn after the quit never starts.
    throwIfStopped();
    if (auto reason = unavailableReason(format, source, settings.image.sizeLimitActive(), kind))
        throw ConversionError::incompatible(std::move(*reason));
    // A pipe, a device or a socket named like a photo: every reader below would wait on it
    // for ever. Refused by its type, before anything opens it.
    if (isSpecialFile(source))
        throw ConversionError::cannotRead();

    switch (kind) {
    case FileKind::image:
        return convertImage(source, format, settings);
    case FileKind::document:
        return convertDocument(source, format, settings);
    case FileKind::pdf:
        return convertPDF(source, format, settings);
    case FileKind::video:
    case FileKind::audio:
        return convertMedia(source, kind, format, settings);
    case FileKind::unsupported:
        break;
    }
    throw ConversionError::incompatible("Tipo di file non supportato");
}

} // namespace

std::string outputBaseName(const fs::path& source, const OutputOptions& options) {
    return withoutTrailingSeparators(source).stem().string() + options.suffix;
}

std::vector<fs::path> convertFile(const fs::path& source, FileKind kind, OutputFormat format,
                                  const ConversionSettings& settings) {
    return endingAsConversionError([&] { return convertSource(source, kind, format, settings); });
}

} // namespace vrix
