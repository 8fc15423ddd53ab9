/*
 * Implements the paragraph buffer. Appended text is cleaned and gathered as pieces, and
 * consecutive pieces with equal attributes merge into one, until a line feed or an explicit call
 * closes the paragraph. Closing adds the line-feed piece and moves every pending piece into the
 * output with the paragraph style set at that moment. The style must therefore be set before the
 * paragraph ends.
 */
#include "platform/documents/styled_text_builder.h"

#include "platform/documents/text_encoding.h"

namespace vrix {

TextAttributes CharacterStyle::attributes() const {
    TextAttributes result;
    // Colour, underline and strikethrough are copied as stated; a font is built only when family,
    // size, bold or italic says something.
    if (!family.empty() || size > 0 || bold || italic) {
        result.font = Font{family, size, bold, italic};
    }
    result.foreground = color;
    result.underline = underline;
    result.strikethrough = strikethrough;
    return result;
}

namespace {

// Appends valid UTF-8 with control characters (except tab) removed and invalid sequences
// replaced by U+FFFD.
void appendSanitized(std::string& out, std::string_view in) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t') {
                out.push_back(static_cast<char>(c));
            }
            ++p;
            continue;
        }
        // Continuation bytes and lead bytes above 0xF7 get length 0 and become one U+FFFD each. So
        // does a sequence cut short by the end: a trailing E2 82 gives two.
        size_t length = (c & 0xE0) == 0xC0   ? 2
                        : (c & 0xF0) == 0xE0 ? 3
                        : (c & 0xF8) == 0xF0 ? 4
                                             : 0;
        std::string_view sequence(reinterpret_cast<const char*>(p),
                                  std::min<size_t>(length, static_cast<size_t>(end - p)));
        if (length != 0 && sequence.size() == length && isValidUtf8(sequence)) {
            // C1 controls (U+0080-U+009F) have no visible form either.
            if (!(c == 0xC2 && p[1] < 0xA0)) {
                out.append(sequence);
            }
            p += length;
        } else {
            out.append("\xEF\xBF\xBD");
            ++p;
        }
    }
}

} // namespace

void StyledTextBuilder::append(std::string_view utf8, const TextAttributes& attributes) {
    while (!utf8.empty()) {
        // Text on each side of a line feed is appended separately. A trailing line feed closes the
        // paragraph and leaves no empty piece behind.
        const size_t newline = utf8.find('\n');
        appendClean(utf8.substr(0, newline), attributes);
        if (newline == std::string_view::npos) {
            break;
        }
        endParagraph(attributes);
        utf8.remove_prefix(newline + 1);
    }
}

void StyledTextBuilder::append(std::string_view utf8, const CharacterStyle& style) {
    // Hidden text is dropped whole, its line feeds included, so it closes no paragraph.
    if (!style.hidden) {
        append(utf8, style.attributes());
    }
}

void StyledTextBuilder::appendClean(std::string_view utf8, const TextAttributes& attributes) {
    if (utf8.empty()) {
        return;
    }
    if (pieces_.empty() || pieces_.back().second != attributes) {
        pieces_.emplace_back(std::string(), attributes);
    }
    appendSanitized(pieces_.back().first, utf8);
    // A piece left empty by cleaning is removed, so control characters alone do not open a
    // paragraph.
    if (pieces_.back().first.empty()) {
        pieces_.pop_back();
    }
}

void StyledTextBuilder::flush() {
    for (auto& [text, attributes] : pieces_) {
        attributes.paragraphStyle = paragraphStyle_;
        output_.append(text, attributes);
    }
    pieces_.clear();
}

void StyledTextBuilder::endParagraph(const TextAttributes& markAttributes) {
    // The line feed is pushed directly because cleaning would remove it. It is added even when no
    // text is pending, which gives an empty paragraph.
    pieces_.emplace_back("\n", markAttributes);
    flush();
}

void StyledTextBuilder::endParagraphIfOpen(const TextAttributes& markAttributes) {
    if (paragraphOpen()) {
        endParagraph(markAttributes);
    }
}

bool StyledTextBuilder::atLineStart() const {
    if (!pieces_.empty()) {
        return false;
    }
    return output_.empty() || output_.string().back() == '\n';
}

AttributedString StyledTextBuilder::finish() {
    flush();
    return std::move(output_);
}

} // namespace vrix
