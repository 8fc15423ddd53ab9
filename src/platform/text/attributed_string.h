#pragma once
// Styled text: UTF-8 text plus attribute runs. The one styled-text type shared by the Markdown
// renderer, the document readers and writers, the PDF renderer and the legal window.
//
// Indices and ranges are BYTE offsets into the UTF-8 text (as Pango uses), never character
// counts. Ranges given to the mutating operations should fall on character boundaries; they are
// clamped to the text, never rejected.
//
// Runs are kept as a sorted vector: the first run starts at 0, runs cover the whole text, none
// is empty and neighbouring runs always differ (equal neighbours are merged). An empty text has
// no runs. Copying copies everything: a plain value.

#include "platform/text/font.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrix {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// Colours that follow the viewer's appearance (light or dark) on screen. The components of such
// a colour are its light-appearance value, used wherever no appearance applies (print).
enum class SemanticColor : std::uint8_t { none, label, secondaryLabel };

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    SemanticColor role = SemanticColor::none;
    bool operator==(const Color&) const = default;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static Color white(double level, double a = 1) { return {level, level, level, a}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color label() { return {0, 0, 0, 0.85, SemanticColor::label}; }
    static Color secondaryLabel() { return {0, 0, 0, 0.5, SemanticColor::secondaryLabel}; }
};

enum class TextAlignment : std::uint8_t { left, center, right, justified };

struct TabStop {
    double location = 0; // points from the text's leading edge
    TextAlignment alignment = TextAlignment::left;
    bool operator==(const TabStop&) const = default;
};

// Paragraph layout, in points. Spacing before and after apply to whole paragraphs (text up to a
// line feed); indents are measured from the leading edge of the text rectangle.
struct ParagraphStyle {
    double lineSpacing = 0;            // extra space between the lines of a paragraph
    double paragraphSpacingBefore = 0; // above the paragraph's first line, unless it opens a page
    double paragraphSpacing = 0;       // below the paragraph's last line
    double headIndent = 0;             // every line but the first
    double firstLineHeadIndent = 0;    // the first line
    double tailIndent = 0;             // kept clear at the trailing edge (0 = none)
    TextAlignment alignment = TextAlignment::left;
    std::vector<TabStop> tabStops; // empty: default stops every 28 points
    bool operator==(const ParagraphStyle&) const = default;
};

enum class LineStyle : std::uint8_t { none, single, thick, doubled };

// The attributes of one run. An absent font, colour or paragraph style means "none given":
// readers may fill it in, renderers use their defaults (black text, the base font).
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foreground;
    std::optional<ParagraphStyle> paragraphStyle;
    LineStyle underline = LineStyle::none;
    LineStyle strikethrough = LineStyle::none;
    bool operator==(const TextAttributes&) const = default;
};

// One attribute of TextAttributes, for enumerating runs of equal values of it.
enum class TextAttribute : std::uint8_t {
    font,
    foreground,
    paragraphStyle,
    underline,
    strikethrough
};

class AttributedString {
public:
    struct Run {
        std::size_t start = 0;
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };
    using Visitor = std::function<void(TextRange, const TextAttributes&)>;

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return text_; }
    std::size_t length() const { return text_.size(); } // bytes
    bool empty() const { return text_.empty(); }
    const std::vector<Run>& runs() const { return runs_; }
    TextRange runRange(std::size_t runIndex) const;

    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    void append(std::string_view text, const TextAttributes& attributes);
    void append(const AttributedString& other);

    // The text and runs of a range (clamped to the text).
    AttributedString substring(TextRange range) const;

    // Attributes at a byte index (index < length()); effective receives the whole run's range.
    const TextAttributes& attributesAt(std::size_t index, TextRange* effective = nullptr) const;

    // Calls visit for each run inside the range, clipped to it, in order.
    void enumerateAttributes(TextRange range, const Visitor& visit) const;
    // Calls visit for each longest stretch inside the range over which one attribute keeps the
    // same value; the attributes passed are those at the stretch's start.
    void enumerateAttribute(TextAttribute attribute, TextRange range, const Visitor& visit) const;

    // Replaces all attributes of a range.
    void setAttributes(TextRange range, const TextAttributes& attributes);
    // Sets the attributes given in `attributes` (present optionals, line styles other than
    // none) on a range, keeping the others.
    void addAttributes(TextRange range, const TextAttributes& attributes);
    // Edits the attributes of every run of a range in place.
    void modifyAttributes(TextRange range, const std::function<void(TextAttributes&)>& edit);

    void setFont(TextRange range, const Font& font);
    void setForeground(TextRange range, const Color& color);
    void setParagraphStyle(TextRange range, const ParagraphStyle& style);
    void setUnderline(TextRange range, LineStyle style);
    void setStrikethrough(TextRange range, LineStyle style);

    bool operator==(const AttributedString&) const = default;

private:
    TextRange clamp(TextRange range) const;
    std::size_t runIndexAt(std::size_t index) const;
    std::size_t splitAt(std::size_t index); // index of the run starting at index
    void mergeAround(std::size_t first, std::size_t last);

    std::string text_;
    std::vector<Run> runs_;
};

} // namespace vrix
