#pragma once
// Reads Word 97-2003 binary documents (.doc) through libwv: the text with the character
// formatting libwv reports (font, size, bold, italic, underline, strikethrough, colour),
// paragraph alignment and indents, and list markers; tables as tab-separated lines.
//
// libwv keeps global state, prints to the terminal, and crashes or loops on some damaged
// files: every read runs libwv in a process of its own (the vrix-doc-reader program beside
// ours; output silenced, CPU time, memory and wall time bounded) that sends the styled text
// back through a pipe. Reads on several threads at once are therefore independent.

#include "platform/text/attributed_string.h"

#include <filesystem>

namespace vrix {

// Throws DocumentError when the file is not a Word document libwv can read (or is encrypted).
AttributedString readDoc(const std::filesystem::path& location);

// The reader process's side: parses the file with libwv and writes the encoded styled text to
// `output`. Returns the process exit status (0 on success).
int serveDocRead(const std::filesystem::path& location, int output);

// The descriptor on which the reader program writes its answer.
inline constexpr int readerAnswerDescriptor = 3;

} // namespace vrix
