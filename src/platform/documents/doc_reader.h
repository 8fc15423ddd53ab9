#pragma once
// Reads Word 97-2003 binary documents (.doc) through libwv: the text with the character
// formatting libwv reports (font, size, bold, italic, underline, strikethrough, colour) and
// paragraph alignment and indents; tables as tab-separated lines.
//
// libwv keeps global state, prints to the terminal, and crashes or loops on some damaged
// files: every read runs libwv in a child process of its own (output silenced, CPU time,
// memory and wall time bounded) that sends the styled text back through a pipe. Reads on
// several threads at once are therefore independent.

#include "platform/text/attributed_string.h"

#include <filesystem>

namespace vrix {

// Throws DocumentError when the file is not a Word document libwv can read (or is encrypted).
AttributedString readDoc(const std::filesystem::path& location);

} // namespace vrix
