#include "engine/merge_pdf.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "engine/converter_boundary.h"
#include "engine/documents.h"
#include "engine/output_paths.h"
#include "engine/output_target.h"
#include "engine/pdf_pages.h"
#include "engine/scratch_folder.h"
#include "platform/files/regular_file.h"
#include "platform/lifetime/stop_signal.h"
#include "platform/pdfmerge/pdf_merger.h"

#include <string_view>

namespace vrix {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultMergedName = "Documento unito";

std::string mergedBaseName(const OutputOptions& options) {
    const auto& name = options.mergedName;
    const auto first = name.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string::npos)
        return std::string(kDefaultMergedName);
    const auto last = name.find_last_not_of(" \t\n\r\v\f");
    return name.substr(first, last - first + 1);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// Claims the merged file's name. Every source is protected, not only the first: a merged
// name that happens to equal another source's name is numbered instead of replacing it.
OutputTarget reserveMergedOutput(const std::vector<MergeSource>& files,
                                 const OutputOptions& options) {
    const fs::path& first = files.front().location;
    OutputTarget target(outputFolder(first, options), mergedBaseName(options), "pdf", first,
                        options.conflict);
    for (bool clashed = true; clashed;) {
        clashed = false;
        for (const auto& file : files) {
            if (sameFile(target.location(), file.location)) {
                target.takeNextNumber();
                clashed = true;
                break;
            }
        }
    }
    return target;
}

// One page-making source (image or document) becomes a small PDF file in the scratch folder,
// so only the current source's pixels or layout are in memory at any time.
void addMadePages(PdfMerger& merger, const ScratchFolder& scratch, std::size_t index,
                  const std::string& pdf) {
    const fs::path part = scratch.writeFile("part-" + std::to_string(index) + ".pdf", pdf);
    if (merger.addFile(part) != PdfMerger::AddResult::added)
        throw ConversionError::cannotWrite();
}

fs::path mergeSources(const std::vector<MergeSource>& files, const ConversionSettings& settings) {
    if (files.empty())
        throw ConversionError::nothingToMerge();
    // A pipe, a device or a socket would hold the merge for ever: refused before any source is
    // opened, as an unreadable PDF ends the merge.
    for (const MergeSource& file : files)
        if (isSpecialFile(file.location))
            throw ConversionError::cannotRead();

    const ScratchFolder scratch;
    PdfMerger merger;
    for (std::size_t index = 0; index < files.size(); ++index) {
        throwIfStopped();
        const auto& [location, kind] = files[index];
        switch (kind) {
        case FileKind::image:
            addMadePages(merger, scratch, index,
                         imagePagePDF(location, settings.image, settings.document));
            break;
        case FileKind::document:
            addMadePages(merger, scratch, index,
                         renderPDF(loadDocument(location, settings.document), settings.document));
            break;
        case FileKind::pdf:
            switch (merger.addFile(location)) {
            case PdfMerger::AddResult::added:
                break;
            case PdfMerger::AddResult::locked:
                throw ConversionError::locked();
            case PdfMerger::AddResult::unreadable:
                throw ConversionError::cannotRead();
            }
            break;
        case FileKind::video:
        case FileKind::audio:
        case FileKind::unsupported:
            break; // such files never reach a merge; they would contribute no page anyway
        }
    }
    if (merger.pageCount() == 0)
        throw ConversionError::nothingToMerge();

    throwIfStopped();
    OutputTarget target = reserveMergedOutput(files, settings.output);
    // Streamed to disk: the merged document can be far larger than any one source.
    return writeFileAtomically(target,
                               [&](const fs::path& partial) { return merger.write(partial); });
}

} // namespace

fs::path mergeIntoPDF(const std::vector<MergeSource>& files, const ConversionSettings& settings) {
    return endingAsConversionError([&] { return mergeSources(files, settings); });
}

} // namespace vrix
