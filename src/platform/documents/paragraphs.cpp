/*
 * Helpers for the writers. forEachParagraph finds paragraph terminators and the styles around
 * them, writtenFamily names installed faces, and splitInline cuts text at tabs and line
 * separators.
 */
#include "platform/documents/paragraphs.h"

#include "platform/documents/styled_text_builder.h"

namespace vrix {

void forEachParagraph(const AttributedString& text,
                      const std::function<void(const ParagraphSpan&)>& visit) {
    const std::string& s = text.string();
    size_t start = 0;
    while (start < s.size()) {
        // The loop ends once start reaches the end, so text ending with a terminator yields no
        // extra empty paragraph.
        size_t end = s.find_first_of("\r\n", start);
        const bool terminated = end != std::string::npos;
        if (!terminated) {
            end = s.size();
        }
        size_t next = end;
        if (terminated) {
            // A CR LF pair ends one paragraph. A lone CR or LF ends one each.
            next = end + ((s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1);
        }
        // An empty paragraph has no first character, so its style is read from its terminator. For
        // example, text starting "\nabc" gives an empty first paragraph styled by the "\n".
        const size_t styleAt = end > start ? start : (terminated ? end : start);
        const TextAttributes& first = text.attributesAt(styleAt);
        // The mark is the terminator or, for a final unterminated paragraph, its last character,
        // which exists because that paragraph is not empty.
        const TextAttributes& mark = text.attributesAt(terminated ? end : end - 1);
        visit({{start, end - start},
               first.paragraphStyle ? &*first.paragraphStyle : nullptr,
               &mark,
               terminated});
        start = next;
    }
}

std::string_view writtenFamily(std::string_view family) {
    // An empty family is written as Arial.
    if (family == "sans-serif" || family == "sans" || family.empty()) {
        return "Arial";
    }
    if (family == "serif") {
        return "Times New Roman";
    }
    if (family == "monospace") {
        return "Courier New";
    }
    return family;
}

void splitInline(std::string_view text, const std::function<void(std::string_view)>& piece,
                 const std::function<void()>& tab, const std::function<void()>& lineBreak) {
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\t') {
            piece(text.substr(start, i - start));
            tab();
            start = ++i;
        } else if (text.compare(i, lineSeparator.size(), lineSeparator) == 0) {
            piece(text.substr(start, i - start));
            lineBreak();
            i += lineSeparator.size();
            start = i;
        } else {
            ++i;
        }
    }
    // The last piece is always reported, even when empty. For example, "a\t" gives piece("a"),
    // tab(), piece("").
    piece(text.substr(start));
}

} // namespace vrix
