#pragma once
// Clean copies: the file under its own name and format, without identifying data. Images with
// location, camera, date, author or other descriptive metadata are re-encoded without it; PDFs
// are re-saved without their document attributes; everything else is copied byte for byte, a
// package folder (an .rtfd) whole.

#include "model/output_format.h"

#include <filesystem>

namespace vrix {

// Writes the clean copy of source into folder (created when missing) and returns its location:
// the source's own file name, or "<name> 2.<ext>", "<name> 3.<ext>", ... when taken. A source
// named with a trailing "/" is named and placed like the same path without it. The copy is made
// under a hidden name beside its own and takes the free name by a rename that never replaces,
// so concurrent copies never share a name and a copy cut short never shows under it. Throws
// ConversionError only: for unreadable or protected PDFs, failed re-encodes, a source that is a
// pipe, a device or a socket (cannotRead, never opened), a plain copy whose source cannot be read
// (cannotRead), and a folder, copy or name that cannot be written (cannotWrite: a full disk, a
// numbered name too long for the file system), or WorkStopped once the program is quitting: a
// plain copy hears the stop between its pieces.
std::filesystem::path cleanCopy(const std::filesystem::path& source,
                                const std::filesystem::path& folder);

// True when the image holds data worth removing, or its properties cannot be read.
bool imageNeedsCleaning(const std::filesystem::path& source);

// The image format that keeps the source's own format, by its extension; jpeg for the rest.
OutputFormat sameImageFormat(const std::filesystem::path& source);

} // namespace vrix
