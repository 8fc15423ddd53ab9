#pragma once
// Walks styled text paragraph by paragraph for the writers. A paragraph ends at a line feed,
// a carriage return or a CR LF pair; its style is the one on its first character (or on its
// terminator when it is empty).

#include "platform/text/attributed_string.h"

#include <functional>
#include <string_view>

namespace vrix {

struct ParagraphSpan {
    TextRange content;                    // without the terminator
    const ParagraphStyle* style;          // nullptr: none
    const TextAttributes* markAttributes; // attributes of the terminator or the last character
    bool terminated;                      // followed by a paragraph break
};

void forEachParagraph(const AttributedString& text,
                      const std::function<void(const ParagraphSpan&)>& visit);

// The font family a writer names: our generic families become common installed faces that
// other programs know.
std::string_view writtenFamily(std::string_view family);

// Splits text at tabs and line separators (U+2028): calls piece for plain stretches, tab for
// tabs and lineBreak for line separators.
void splitInline(std::string_view text, const std::function<void(std::string_view)>& piece,
                 const std::function<void()>& tab, const std::function<void()>& lineBreak);

} // namespace vrix
