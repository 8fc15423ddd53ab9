#pragma once
// The single-PDF merge: every file of a batch, in list order, into one PDF.

#include "model/conversion_settings.h"
#include "model/file_kind.h"

#include <filesystem>
#include <vector>

namespace vrix {

struct MergeSource {
    std::filesystem::path location;
    FileKind kind = FileKind::unsupported;
};

// Images become image pages, documents text pages, PDFs give their pages unchanged. The
// result is named after OutputOptions::mergedName ("Documento unito" when blank), in the
// output folder of the first source (or the custom folder), reserved like every output.
// Returns the written location; throws ConversionError (nothingToMerge when no page came out,
// locked or cannotRead for a PDF that cannot be opened, cannotRead for a source that is a pipe,
// a device or a socket, the folder and naming errors, cannotWrite).
std::filesystem::path mergeIntoPDF(const std::vector<MergeSource>& files,
                                   const ConversionSettings& settings);

} // namespace vrix
