#pragma once
// Collects a reader's text paragraph by paragraph. Paragraph formatting is often known only at
// the paragraph's end (RTF), so each paragraph's pieces wait here until it closes and then all
// get the paragraph style in force. Text is cleaned on the way in: invalid UTF-8 becomes U+FFFD
// and control characters other than tab disappear, so every writer can emit it safely.

#include "platform/text/attributed_string.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrix {

// A line break inside a paragraph (U+2028 LINE SEPARATOR).
inline constexpr std::string_view lineSeparator = "\u2028";

// Character formatting as documents state it. An empty family or a size of 0 means the
// document did not say; the engine fills those in from the document font.
struct CharacterStyle {
    std::string family;
    double size = 0;
    bool bold = false;
    bool italic = false;
    std::optional<Color> color;
    LineStyle underline = LineStyle::none;
    LineStyle strikethrough = LineStyle::none;
    bool hidden = false;
    bool operator==(const CharacterStyle&) const = default;

    // A font only when the document said anything about one.
    TextAttributes attributes() const;
};

class StyledTextBuilder {
public:
    // The paragraph style the open paragraph gets when it closes (nothing: no paragraph style).
    void setParagraphStyle(std::optional<ParagraphStyle> style) {
        paragraphStyle_ = std::move(style);
    }
    const std::optional<ParagraphStyle>& paragraphStyle() const { return paragraphStyle_; }

    // Appends text; a line feed inside it closes the paragraph.
    void append(std::string_view utf8, const TextAttributes& attributes);
    void append(std::string_view utf8, const CharacterStyle& style);
    void lineBreak(const CharacterStyle& style) { append(lineSeparator, style); }

    // Closes the open paragraph with a line feed carrying the given attributes.
    void endParagraph(const TextAttributes& markAttributes = {});
    // Closes the paragraph only if it holds text.
    void endParagraphIfOpen(const TextAttributes& markAttributes = {});
    bool paragraphOpen() const { return !pieces_.empty(); }
    // The text already closed or pending ends with a line feed, or nothing was written.
    bool atLineStart() const;

    // The whole text; an open paragraph is flushed without a closing line feed.
    AttributedString finish();

private:
    void appendClean(std::string_view utf8, const TextAttributes& attributes);
    void flush();

    AttributedString output_;
    std::vector<std::pair<std::string, TextAttributes>> pieces_;
    std::optional<ParagraphStyle> paragraphStyle_;
};

} // namespace vrix
