#pragma once
// Markdown to styled text, one source line at a time: the block structure comes from the line
// rules here, the inline syntax (emphasis, strong, code, strikethrough, links) from md4c.
// Pure functions: no state, no files, no errors.

#include "platform/text/attributed_string.h"

#include <optional>
#include <string>
#include <string_view>

namespace vrix {

// The whole renderer. forScreen picks appearance-following colours (the legal window) instead
// of black text and print greys (documents).
AttributedString renderMarkdown(std::string_view text, const Font& baseFont, bool forScreen);

// Appends one block's inline content, then a line feed carrying only the font and the style.
void appendInlineMarkdown(std::string_view text, AttributedString& output, const Font& font,
                          const Color& color, const ParagraphStyle& style);

// The level (1 to 6) of a heading line, or nothing.
std::optional<int> markdownHeadingLevel(std::string_view line);

struct MarkdownListItem {
    std::string marker; // "☐", "☑", "•" or the item's number followed by "."
    std::string text;   // the rest of the line, not trimmed
    bool operator==(const MarkdownListItem&) const = default;
};

// The marker and text of a list item line (already trimmed), or nothing.
std::optional<MarkdownListItem> markdownListItem(std::string_view line);

} // namespace vrix
