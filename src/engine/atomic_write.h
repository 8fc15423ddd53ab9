#pragma once
// Writing a whole output made in memory: the target either holds all the bytes or is left as
// it was.

#include <filesystem>
#include <functional>
#include <string_view>

namespace vrix {

class OutputTarget;

// A hidden name beside the target for its temporary file or folder: "." + the target's name +
// "." + a random tag + suffix, with the target's name cut (at a UTF-8 letter boundary) so the
// whole stays within the folder's name limit: any output name the file system accepts can be
// written through a temporary.
std::filesystem::path siblingTemporaryPath(const std::filesystem::path& target,
                                           std::string_view suffix);

// True when the file name is exactly one that siblingTemporaryPath makes with the suffix.
bool isSiblingTemporaryName(std::string_view name, std::string_view suffix);

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames
// it over the target. Throws ConversionError::cannotWrite; never leaves a partial file. Once the
// program is quitting it makes nothing and throws WorkStopped.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The same for an output too large to hold in memory: `writer` fills the temporary file it is
// given (created empty) and returns false on failure; an exception it throws passes unchanged
// after the temporary file is removed. Throws ConversionError::cannotWrite.
void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<bool(const std::filesystem::path&)>& writer);

// Both, for an output's reserved place: the finished file is published as
// OutputTarget::publish does, never replacing a file that took the name meanwhile unless the
// policy is to overwrite. Returns the name the output took; throws as above, or
// ConversionError::skipped.
std::filesystem::path writeFileAtomically(OutputTarget& target, std::string_view bytes);
std::filesystem::path
writeFileAtomically(OutputTarget& target,
                    const std::function<bool(const std::filesystem::path&)>& writer);

} // namespace vrix
