#pragma once
// The Markdown renderer on any text (including bytes that are not UTF-8): styled text fit for
// the writers. It has no failure of its own.

#include "engine/markdown.h"
#include "fuzz/styled_text_check.h"

namespace vrix::fuzz {

inline void fuzzMarkdown(std::string_view data) {
    const bool forScreen = !data.empty() && (static_cast<unsigned char>(data.front()) & 1) != 0;
    checkStyledText(renderMarkdown(data, Font::system(12), forScreen), isValidUtf8(data));
}

} // namespace vrix::fuzz
