#pragma once
// Writing a whole output made in memory: the target either holds all the bytes or is left as
// it was.

#include <filesystem>
#include <functional>
#include <string_view>

namespace vrix {

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames
// it over the target. Throws ConversionError::cannotWrite; never leaves a partial file.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The same for an output too large to hold in memory: `writer` fills the temporary file it is
// given (created empty) and returns false on failure; an exception it throws passes unchanged
// after the temporary file is removed. Throws ConversionError::cannotWrite.
void writeFileAtomically(const std::filesystem::path& target,
                         const std::function<bool(const std::filesystem::path&)>& writer);

} // namespace vrix
