#pragma once
// Pipes, devices and sockets among the files a user hands in. Opening one for reading can wait
// forever (a named pipe nobody writes to), so every place that takes a user's path asks by the
// file's type first and refuses such a file before anything opens it; where we open a user's
// file ourselves, the opening itself never waits.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace vrix {

// True when the location, once links are followed, is neither a regular file nor a folder: a
// named pipe, a character or block device, a socket. Looks at the file's type only, never
// opens it. A location that does not exist is not special: whoever opens it gets the ordinary
// error.
bool isSpecialFile(const std::filesystem::path& location) noexcept;

// Opens a regular file for reading without ever waiting on the opening: anything else is
// refused by its type unopened, and what was opened is checked again (not what the name
// pointed at a moment before). Returns the descriptor, in blocking mode and closed on exec, or
// -1 when the file cannot be opened or is not a regular file.
int openRegularFile(const std::filesystem::path& location) noexcept;

// The whole content of a regular file opened as above; nothing when it cannot be opened or
// read, or holds more than maxBytes. Allocation failures pass as std::bad_alloc.
std::optional<std::string>
readRegularFile(const std::filesystem::path& location,
                std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());

} // namespace vrix
