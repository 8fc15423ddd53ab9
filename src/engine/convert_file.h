#pragma once
// The engine's one entry for converting a source file to a target format.

#include "model/conversion_settings.h"
#include "model/file_kind.h"

#include <filesystem>
#include <vector>

namespace vrix {

// Converts `source` (of the kind detected when it was added) to `format` under a copy of
// the settings, and returns the written locations: one, or one per page for PDF pages to
// images. Synchronous and thread-safe: callers run it off the GUI thread, several at once.
// Throws ConversionError only (or WorkStopped on quit): cannotRead for a source that is no
// regular file or folder (a pipe, a device, a socket), which is never opened; cannotWrite for
// any failure of a library or the system that has no case of its own.
std::vector<std::filesystem::path> convertFile(const std::filesystem::path& source, FileKind kind,
                                               OutputFormat format,
                                               const ConversionSettings& settings);

// The output base name: the source's name without its extension, then the user's suffix.
std::string outputBaseName(const std::filesystem::path& source, const OutputOptions& options);

} // namespace vrix
