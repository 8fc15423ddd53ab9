#pragma once
// Styled text into the bytes of document files. Generic font families are written as common
// installed faces (Arial, Times New Roman, Courier New) so other programs find them.

#include "platform/text/attributed_string.h"

#include <string>

namespace vrix {

// The plain text as UTF-8 without a byte-order mark; line separators become line feeds.
std::string writeText(const AttributedString& text);

// RTF in the ANSI code page: everything outside ASCII as \uN escapes.
std::string writeRtf(const AttributedString& text);

// A Word document: the minimal package Word and LibreOffice open without repair.
// Throws DocumentError when the package cannot be assembled.
std::string writeDocx(const AttributedString& text);

// An HTML page in UTF-8, declared in a meta charset, with the formatting as inline styles.
std::string writeHtml(const AttributedString& text);

} // namespace vrix
