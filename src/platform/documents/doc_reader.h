#pragma once
// Reads Word 97-2003 binary documents (.doc) through libwv: the text with the character
// formatting libwv reports (font, size, bold, italic, underline, strikethrough, colour) and
// paragraph alignment and indents; tables as tab-separated lines.
//
// libwv keeps global state and is not thread-safe: every read holds one process-wide mutex.
// Its error and warning printers are replaced by silent ones so it never writes to the
// terminal.

#include "platform/text/attributed_string.h"

#include <filesystem>

namespace vrix {

// Throws DocumentError when the file is not a Word document libwv can read (or is encrypted).
AttributedString readDoc(const std::filesystem::path& location);

} // namespace vrix
