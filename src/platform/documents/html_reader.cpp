#include "platform/documents/html_reader.h"

#include "platform/documents/css_style_sheet.h"
#include "platform/documents/document_error.h"
#include "platform/documents/list_markers.h"
#include "platform/documents/styled_text_builder.h"
#include "platform/documents/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gumbo.h>
#include <optional>
#include <vector>

namespace vrix {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Elements that never hold content, and those the tree builder closes by itself when a sibling
// opens: neither deepens real nesting.
bool neverNests(std::string_view tag) {
    static const char* const names[] = {"area",  "base",   "br",   "col",  "embed",   "hr",
                                        "img",   "input",  "link", "meta", "param",   "source",
                                        "track", "wbr",    "p",    "li",   "td",      "th",
                                        "tr",    "option", "dt",   "dd",   "!doctype"};
    for (const char* name : names) {
        if (tag == name)
            return true;
    }
    return false;
}

// ---- charset -------------------------------------------------------------------------------

std::optional<std::string> declaredCharset(std::string_view bytes) {
    const std::string head = lower(bytes.substr(0, 4096));
    size_t pos = 0;
    while ((pos = head.find("<meta", pos)) != std::string::npos) {
        const size_t end = head.find('>', pos);
        const std::string_view tag = std::string_view(head).substr(
            pos, end == std::string::npos ? std::string::npos : end - pos);
        const size_t at = tag.find("charset");
        pos += 5;
        if (at == std::string_view::npos)
            continue;
        size_t i = at + 7;
        while (i < tag.size() &&
               (tag[i] == ' ' || tag[i] == '=' || tag[i] == '"' || tag[i] == '\''))
            ++i;
        size_t j = i;
        while (j < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[j])) ||
                                  tag[j] == '-' || tag[j] == '_' || tag[j] == ':' || tag[j] == '.'))
            ++j;
        if (j > i)
            return std::string(tag.substr(i, j - i));
    }
    return std::nullopt;
}

std::string utf8Html(std::string_view bytes, const std::string& encodingName) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xEF\xBB\xBF"sv) || bytes.starts_with("\xFF\xFE"sv) ||
        bytes.starts_with("\xFE\xFF"sv)) {
        if (auto text = decodeText(bytes))
            return *text;
    }
    std::vector<std::string> candidates;
    if (auto declared = declaredCharset(bytes))
        candidates.push_back(*declared);
    if (!encodingName.empty())
        candidates.push_back(encodingName);
    for (std::string name : candidates) {
        name = lower(name);
        if (name == "utf-8" || name == "utf8") {
            if (isValidUtf8(bytes))
                return std::string(bytes);
            continue;
        }
        // Browsers read these labels as Windows-1252.
        if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii")
            name = "windows-1252";
        if (auto text = convertToUtf8(bytes, name))
            return *text;
    }
    if (auto text = decodeText(bytes))
        return *text;
    // NUL bytes in an HTML file: keep what a browser shows, the rest of the text.
    if (auto text = convertToUtf8(bytes, "ISO-8859-1"))
        return *text;
    throw DocumentError("html: unreadable text");
}

// ---- CSS bits ------------------------------------------------------------------------------

std::optional<Color> parseColor(std::string_view value) {
    value = trim(value);
    const std::string v = lower(value);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (v.size() == 7 && v[0] == '#') {
        int parts[6];
        for (int i = 0; i < 6; ++i) {
            parts[i] = hex(v[static_cast<size_t>(i) + 1]);
            if (parts[i] < 0)
                return std::nullopt;
        }
        return Color::rgba((parts[0] * 16 + parts[1]) / 255.0, (parts[2] * 16 + parts[3]) / 255.0,
                           (parts[4] * 16 + parts[5]) / 255.0);
    }
    if (v.size() == 4 && v[0] == '#') {
        int r = hex(v[1]), g = hex(v[2]), b = hex(v[3]);
        if (r < 0 || g < 0 || b < 0)
            return std::nullopt;
        return Color::rgba(r * 17 / 255.0, g * 17 / 255.0, b * 17 / 255.0);
    }
    if (v.starts_with("rgb")) {
        const size_t open = v.find('(');
        if (open == std::string::npos)
            return std::nullopt;
        double c[3] = {0, 0, 0};
        const char* p = v.c_str() + open + 1;
        for (double& component : c) {
            char* end = nullptr;
            component = std::strtod(p, &end);
            if (end == p)
                return std::nullopt;
            if (*end == '%')
                component = component * 2.55, ++end;
            while (*end == ',' || *end == ' ')
                ++end;
            p = end;
        }
        return Color::rgba(std::clamp(c[0], 0.0, 255.0) / 255, std::clamp(c[1], 0.0, 255.0) / 255,
                           std::clamp(c[2], 0.0, 255.0) / 255);
    }
    static const std::pair<const char*, unsigned> named[] = {
        {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x008000},
        {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"gray", 0x808080},   {"grey", 0x808080},
        {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
        {"lime", 0x00FF00},   {"olive", 0x808000},  {"navy", 0x000080},   {"teal", 0x008080},
        {"aqua", 0x00FFFF},   {"orange", 0xFFA500}};
    for (const auto& [name, rgb] : named) {
        if (v == name)
            return Color::rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                               (rgb & 0xFF) / 255.0);
    }
    return std::nullopt;
}

// A CSS length or keyword as points; parentSize resolves em and %.
std::optional<double> parseFontSize(std::string_view value, double parentSize) {
    const std::string v = lower(trim(value));
    static const std::pair<const char*, double> keywords[] = {
        {"xx-small", 7}, {"x-small", 7.5}, {"small", 10},   {"medium", 12},
        {"large", 13.5}, {"x-large", 18},  {"xx-large", 24}};
    for (const auto& [name, size] : keywords) {
        if (v == name)
            return size;
    }
    char* end = nullptr;
    const double number = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || number <= 0 || number > 1000)
        return std::nullopt;
    const std::string unit(end);
    const double base = parentSize > 0 ? parentSize : 12;
    if (unit == "pt")
        return number;
    if (unit == "px" || unit.empty())
        return number * 0.75;
    if (unit == "em" || unit == "rem")
        return number * base;
    if (unit == "%")
        return number / 100 * base;
    return std::nullopt;
}

// A CSS length as points; fontSize resolves em. Percentages of a width we do not know, and
// anything unreadable, give nothing.
std::optional<double> parseLength(std::string_view value, double fontSize) {
    const std::string v = lower(trim(value));
    if (v == "auto")
        return 0.0;
    char* end = nullptr;
    const double number = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || !std::isfinite(number) || std::abs(number) > 10000)
        return std::nullopt;
    const std::string_view unit(end);
    static const std::pair<const char*, double> units[] = {
        {"pt", 1}, {"px", 0.75}, {"in", 72}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4}, {"pc", 12}};
    for (const auto& [name, points] : units) {
        if (unit == name)
            return number * points;
    }
    if (unit == "em")
        return number * (fontSize > 0 ? fontSize : 12);
    if (unit == "rem")
        return number * 12;
    if (unit.empty() && number == 0)
        return 0.0;
    return std::nullopt;
}

// The values of a shorthand (margin, padding, font), split at blanks outside quotes.
std::vector<std::string_view> splitValues(std::string_view value) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
            ++i;
        size_t end = i;
        char quote = 0;
        while (end < value.size() &&
               (quote != 0 || !std::isspace(static_cast<unsigned char>(value[end])))) {
            if (quote == 0 && (value[end] == '"' || value[end] == '\''))
                quote = value[end];
            else if (value[end] == quote)
                quote = 0;
            ++end;
        }
        if (end > i)
            parts.push_back(value.substr(i, end - i));
        i = end;
    }
    return parts;
}

// The first family of a font-family list, unquoted.
std::string firstFamily(std::string_view value) {
    std::string_view first = trim(value.substr(0, value.find(',')));
    if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"'))
        first = first.substr(1, first.size() - 2);
    const std::string generic = lower(first);
    if (generic == "sans-serif" || generic == "serif" || generic == "monospace")
        return generic;
    return std::string(first);
}

std::optional<bool> parseBold(const std::string& v) {
    if (v == "bold" || v == "bolder")
        return true;
    if (v == "normal" || v == "lighter")
        return false;
    char* end = nullptr;
    const long weight = std::strtol(v.c_str(), &end, 10);
    if (end != v.c_str() && *end == '\0' && weight >= 1 && weight <= 1000)
        return weight >= 600;
    return std::nullopt;
}

std::optional<bool> parseItalic(const std::string& v) {
    if (v == "italic" || v.starts_with("oblique"))
        return true;
    if (v == "normal")
        return false;
    return std::nullopt;
}

// How a list item is marked: list-style-type, and the type attributes of <ol>, <ul> and <li>.
enum class ListStyle {
    disc,
    circle,
    square,
    decimal,
    lowerAlpha,
    upperAlpha,
    lowerRoman,
    upperRoman,
    none
};

std::optional<ListStyle> parseListStyleType(std::string_view value) {
    static const std::pair<const char*, ListStyle> names[] = {
        {"disc", ListStyle::disc},
        {"circle", ListStyle::circle},
        {"square", ListStyle::square},
        {"decimal", ListStyle::decimal},
        {"lower-alpha", ListStyle::lowerAlpha},
        {"lower-latin", ListStyle::lowerAlpha},
        {"upper-alpha", ListStyle::upperAlpha},
        {"upper-latin", ListStyle::upperAlpha},
        {"lower-roman", ListStyle::lowerRoman},
        {"upper-roman", ListStyle::upperRoman},
        {"none", ListStyle::none}};
    const std::string v = lower(trim(value));
    for (const auto& [name, style] : names) {
        if (v == name)
            return style;
    }
    return std::nullopt;
}

// The HTML type attribute of a list or an item: "1", "a", "A", "i", "I" (letter case counts),
// or a bullet's name.
std::optional<ListStyle> parseListTypeAttribute(std::string_view type) {
    type = trim(type);
    if (type == "1")
        return ListStyle::decimal;
    if (type == "a")
        return ListStyle::lowerAlpha;
    if (type == "A")
        return ListStyle::upperAlpha;
    if (type == "i")
        return ListStyle::lowerRoman;
    if (type == "I")
        return ListStyle::upperRoman;
    const auto bullet = parseListStyleType(type);
    if (bullet == ListStyle::disc || bullet == ListStyle::circle || bullet == ListStyle::square)
        return bullet;
    return std::nullopt;
}

// The marker the other readers give for the same list: "1." "a." "i." and "•" "◦" "▪".
std::string listMarker(ListStyle style, long counter) {
    switch (style) {
    case ListStyle::disc:
        return "\u2022";
    case ListStyle::circle:
        return "\u25E6";
    case ListStyle::square:
        return "\u25AA";
    case ListStyle::decimal:
        return formatCounter(counter, NumberFormat::decimal) + ".";
    case ListStyle::lowerAlpha:
        return formatCounter(counter, NumberFormat::lowerLetter) + ".";
    case ListStyle::upperAlpha:
        return formatCounter(counter, NumberFormat::upperLetter) + ".";
    case ListStyle::lowerRoman:
        return formatCounter(counter, NumberFormat::lowerRoman) + ".";
    case ListStyle::upperRoman:
        return formatCounter(counter, NumberFormat::upperRoman) + ".";
    case ListStyle::none:
        return {};
    }
    return {};
}

// The text of a ::before box's content: its strings, and its counters as the item's number.
// Online editors mark list items this way ("\25cf  ", counter(lst-1, lower-roman) ". ").
std::string generatedContent(std::string_view value, long counter) {
    std::string out;
    size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        if (c == '"' || c == '\'') {
            ++i;
            while (i < value.size() && value[i] != c) {
                if (value[i] == '\\' && i + 1 < value.size()) {
                    ++i;
                    size_t digits = 0;
                    char32_t code = 0;
                    while (digits < 6 && i < value.size() &&
                           std::isxdigit(static_cast<unsigned char>(value[i]))) {
                        const char h =
                            static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
                        code = code * 16 + static_cast<char32_t>(h <= '9' ? h - '0' : h - 'a' + 10);
                        ++digits;
                        ++i;
                    }
                    if (digits > 0) {
                        appendUtf8(out, code == 0 ? 0xFFFD : code);
                        if (i < value.size() && value[i] == ' ')
                            ++i;
                        continue;
                    }
                }
                out.push_back(value[i++]);
            }
            ++i;
        } else if (lower(value.substr(i, 8)) == "counter(" ||
                   lower(value.substr(i, 9)) == "counters(") {
            const size_t close = value.find(')', i);
            const std::string_view inside = value.substr(
                i, close == std::string_view::npos ? std::string_view::npos : close - i);
            const size_t comma = inside.rfind(',');
            ListStyle style = ListStyle::decimal;
            if (comma != std::string_view::npos) {
                if (auto named = parseListStyleType(inside.substr(comma + 1)))
                    style = *named;
            }
            std::string number = listMarker(style, counter);
            if (style >= ListStyle::decimal && style < ListStyle::none)
                number.pop_back(); // the counter alone, without the list's "."
            out += number;
            i = close == std::string_view::npos ? value.size() : close + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Paragraph formatting that descendants inherit, and the indents they build on.
struct BlockState {
    std::optional<TextAlignment> alignment;
    double indent = 0;      // left edge of the content box: the margins and paddings so far
    double rightIndent = 0; // likewise from the right
    double textIndent = 0;  // first line, relative to indent
    double spacingBefore = 0;
    double spacingAfter = 0;
    bool preserveSpace = false; // white-space: pre or pre-wrap
    ListStyle listStyle = ListStyle::disc;
};

// The box edges an element adds to the indents, and the spacing it asks for.
struct BoxEdges {
    double marginLeft = 0, paddingLeft = 0, marginRight = 0, paddingRight = 0;
    std::optional<double> marginTop, paddingTop, marginBottom, paddingBottom;
    bool displayNone = false; // the element and all it holds are not shown
};

struct ListState {
    long counter = 0;
};

class HtmlReader {
public:
    explicit HtmlReader(const CssStyleSheet& sheet) : sheet_(sheet) {}
    AttributedString read(const GumboNode* root);

private:
    void walk(const GumboNode* node, CharacterStyle style, BlockState block, int depth);
    void text(std::string_view text, const CharacterStyle& style, bool preserve = false);
    void startBlock(const BlockState& block);
    void endBlock();
    void applyPresentationalHints(const GumboElement& element, BlockState& block);
    void applyDeclaration(const CssDeclaration& d, const CharacterStyle& parent,
                          CharacterStyle& style, BlockState& block, BoxEdges& box);

    const CssStyleSheet& sheet_;
    StyledTextBuilder builder_;
    std::vector<ListState> lists_;
    int pre_ = 0;
    bool pendingSpace_ = false;
    bool markerOnly_ = false; // the open paragraph holds only a list marker
    CharacterStyle pendingSpaceStyle_;
    int cellIndex_ = -1; // inside a table row: how many cells have started; -1 outside rows
};

void HtmlReader::startBlock(const BlockState& block) {
    if (markerOnly_) {
        return; // a block right inside a list item continues the item's line
    }
    endBlock();
    ParagraphStyle style;
    style.alignment = block.alignment.value_or(TextAlignment::left);
    style.headIndent = std::max(0.0, block.indent);
    style.firstLineHeadIndent = std::max(0.0, block.indent + block.textIndent);
    style.tailIndent = std::max(0.0, block.rightIndent);
    style.paragraphSpacingBefore = std::max(0.0, block.spacingBefore);
    style.paragraphSpacing = std::max(0.0, block.spacingAfter);
    builder_.setParagraphStyle(style);
}

void HtmlReader::endBlock() {
    markerOnly_ = false;
    builder_.endParagraphIfOpen();
    pendingSpace_ = false;
}

void HtmlReader::text(std::string_view content, const CharacterStyle& style, bool preserve) {
    if (pre_ > 0 || preserve) {
        markerOnly_ = markerOnly_ && content.empty();
        builder_.append(content, style);
        return;
    }
    // White space collapses to one space, dropped at the start and end of a paragraph; a
    // space keeps the formatting of the text it came from.
    std::string collapsed;
    collapsed.reserve(content.size());
    for (char c : content) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            // Blanks right after a list marker are dropped like those at a paragraph's start.
            if (!pendingSpace_ &&
                ((builder_.paragraphOpen() && !markerOnly_) || !collapsed.empty())) {
                pendingSpace_ = true;
                pendingSpaceStyle_ = style;
            }
            continue;
        }
        if (pendingSpace_) {
            if (collapsed.empty()) {
                builder_.append(" ", pendingSpaceStyle_);
            } else {
                collapsed.push_back(' ');
            }
            pendingSpace_ = false;
        }
        collapsed.push_back(c);
    }
    if (!collapsed.empty()) {
        markerOnly_ = false;
    }
    builder_.append(collapsed, style);
}

void HtmlReader::applyPresentationalHints(const GumboElement& element, BlockState& block) {
    if (const GumboAttribute* align = gumbo_get_attribute(&element.attributes, "align")) {
        const std::string v = lower(align->value);
        if (v == "center")
            block.alignment = TextAlignment::center;
        else if (v == "right")
            block.alignment = TextAlignment::right;
        else if (v == "justify")
            block.alignment = TextAlignment::justified;
        else if (v == "left")
            block.alignment = TextAlignment::left;
    }
    if (element.tag == GUMBO_TAG_OL || element.tag == GUMBO_TAG_UL || element.tag == GUMBO_TAG_LI) {
        if (const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "type")) {
            if (auto style = parseListTypeAttribute(type->value))
                block.listStyle = *style;
        }
    }
}

// Sets what one declaration says. Declarations come in cascade order, so each one overrides
// what came before; "inherit" takes the parent's value back.
void HtmlReader::applyDeclaration(const CssDeclaration& d, const CharacterStyle& parent,
                                  CharacterStyle& style, BlockState& block, BoxEdges& box) {
    const std::string& property = d.property;
    const std::string_view value = d.value;
    const std::string v = lower(value);
    if (v == "inherit") {
        if (property == "color")
            style.color = parent.color;
        else if (property == "font-size")
            style.size = parent.size;
        else if (property == "font-family")
            style.family = parent.family;
        else if (property == "font-weight")
            style.bold = parent.bold;
        else if (property == "font-style")
            style.italic = parent.italic;
        return;
    }
    const auto length = [&](std::string_view text) { return parseLength(text, style.size); };
    // margin and padding: one to four values, top, right, bottom, left.
    const auto edges = [&](std::optional<double>& top, double& right, std::optional<double>& bottom,
                           double& left) {
        const std::vector<std::string_view> parts = splitValues(value);
        if (parts.empty() || parts.size() > 4)
            return;
        std::optional<double> sides[4];
        static const size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        for (size_t side = 0; side < 4; ++side) {
            sides[side] = length(parts[pick[parts.size() - 1][side]]);
            if (!sides[side])
                return;
        }
        top = sides[0];
        right = *sides[1];
        bottom = sides[2];
        left = *sides[3];
    };
    if (property == "color") {
        if (auto color = parseColor(value))
            style.color = color;
    } else if (property == "font-size") {
        if (auto size = parseFontSize(value, parent.size))
            style.size = *size;
    } else if (property == "font-family") {
        const std::string family = firstFamily(value);
        if (!family.empty())
            style.family = family;
    } else if (property == "font-weight") {
        if (auto bold = parseBold(v))
            style.bold = *bold;
    } else if (property == "font-style") {
        if (auto italic = parseItalic(v))
            style.italic = *italic;
    } else if (property == "font") {
        // [style] [variant] [weight] size[/line-height] family; what it leaves out is normal.
        const std::vector<std::string_view> parts = splitValues(value);
        bool bold = false, italic = false;
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string part = lower(parts[i]);
            if (auto b = parseBold(part); b && part != "normal") {
                bold = *b;
            } else if (auto it = parseItalic(part); it && part != "normal") {
                italic = *it;
            } else if (auto size = parseFontSize(part.substr(0, part.find('/')), parent.size)) {
                const size_t familyStart =
                    static_cast<size_t>(parts[i].data() - value.data()) + parts[i].size();
                const std::string family = firstFamily(value.substr(familyStart));
                if (family.empty())
                    return;
                style.size = *size;
                style.family = family;
                style.bold = bold;
                style.italic = italic;
                return;
            }
        }
    } else if (property == "text-decoration" || property == "text-decoration-line") {
        if (v.find("none") != std::string::npos)
            style.underline = style.strikethrough = LineStyle::none;
        if (v.find("underline") != std::string::npos)
            style.underline = LineStyle::single;
        if (v.find("line-through") != std::string::npos)
            style.strikethrough = LineStyle::single;
    } else if (property == "text-align") {
        if (v == "center")
            block.alignment = TextAlignment::center;
        else if (v == "right" || v == "end")
            block.alignment = TextAlignment::right;
        else if (v == "justify")
            block.alignment = TextAlignment::justified;
        else if (v == "left" || v == "start")
            block.alignment = TextAlignment::left;
    } else if (property == "margin") {
        edges(box.marginTop, box.marginRight, box.marginBottom, box.marginLeft);
    } else if (property == "padding") {
        edges(box.paddingTop, box.paddingRight, box.paddingBottom, box.paddingLeft);
    } else if (property == "margin-left" || property == "padding-left" ||
               property == "margin-right" || property == "padding-right") {
        if (auto points = length(value)) {
            double* side = property == "margin-left"    ? &box.marginLeft
                           : property == "padding-left" ? &box.paddingLeft
                           : property == "margin-right" ? &box.marginRight
                                                        : &box.paddingRight;
            *side = *points;
        }
    } else if (property == "margin-top") {
        if (auto points = length(value))
            box.marginTop = points;
    } else if (property == "margin-bottom") {
        if (auto points = length(value))
            box.marginBottom = points;
    } else if (property == "padding-top") {
        if (auto points = length(value))
            box.paddingTop = points;
    } else if (property == "padding-bottom") {
        if (auto points = length(value))
            box.paddingBottom = points;
    } else if (property == "text-indent") {
        if (auto points = length(value))
            block.textIndent = *points;
    } else if (property == "list-style-type" || property == "list-style") {
        for (std::string_view part : splitValues(value)) {
            if (auto type = parseListStyleType(part))
                block.listStyle = *type;
        }
    } else if (property == "white-space") {
        block.preserveSpace = v.starts_with("pre") || v == "break-spaces";
    } else if (property == "display") {
        box.displayNone = v == "none";
    }
}

void HtmlReader::walk(const GumboNode* node, CharacterStyle style, BlockState block, int depth) {
    if (depth > maxHtmlNesting + 16)
        return;
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
        if (!style.hidden) {
            text(node->v.text.text, style, block.preserveSpace);
        }
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
        node->type != GUMBO_NODE_TEMPLATE) {
        return;
    }
    const GumboVector* children =
        node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    bool isBlock = false;
    std::string marker;
    bool pushedList = false;
    if (node->type == GUMBO_NODE_ELEMENT) {
        const GumboElement& element = node->v.element;
        const CharacterStyle parent = style;
        // Vertical margins belong to the element that states them, not to its descendants.
        block.spacingBefore = block.spacingAfter = 0;
        const double parentIndent = block.indent;
        const double parentRightIndent = block.rightIndent;
        BoxEdges box;
        tag = element.tag;
        // What a browser's own style sheet gives each element.
        switch (tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_MAP:
            return;
        case GUMBO_TAG_B:
        case GUMBO_TAG_STRONG:
        case GUMBO_TAG_TH:
            style.bold = true;
            break;
        case GUMBO_TAG_I:
        case GUMBO_TAG_EM:
        case GUMBO_TAG_CITE:
        case GUMBO_TAG_VAR:
        case GUMBO_TAG_DFN:
        case GUMBO_TAG_ADDRESS:
            style.italic = true;
            break;
        case GUMBO_TAG_U:
        case GUMBO_TAG_INS:
            style.underline = LineStyle::single;
            break;
        case GUMBO_TAG_S:
        case GUMBO_TAG_STRIKE:
        case GUMBO_TAG_DEL:
            style.strikethrough = LineStyle::single;
            break;
        case GUMBO_TAG_CODE:
        case GUMBO_TAG_TT:
        case GUMBO_TAG_KBD:
        case GUMBO_TAG_SAMP:
            style.family = "monospace";
            break;
        case GUMBO_TAG_A:
            if (gumbo_get_attribute(&element.attributes, "href") != nullptr) {
                style.color = Color::rgba(0, 0, 0.93);
                style.underline = LineStyle::single;
            }
            break;
        case GUMBO_TAG_FONT:
            if (const GumboAttribute* c = gumbo_get_attribute(&element.attributes, "color")) {
                if (auto color = parseColor(c->value))
                    style.color = color;
            }
            if (const GumboAttribute* f = gumbo_get_attribute(&element.attributes, "face")) {
                std::string_view face = f->value;
                face = trim(face.substr(0, face.find(',')));
                if (!face.empty())
                    style.family = std::string(face);
            }
            if (const GumboAttribute* s = gumbo_get_attribute(&element.attributes, "size")) {
                static const double sizes[] = {7.5, 10, 12, 13.5, 18, 24, 36};
                int size = std::atoi(s->value);
                if (s->value[0] == '+' || s->value[0] == '-')
                    size += 3;
                style.size = sizes[std::clamp(size, 1, 7) - 1];
            }
            break;
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6: {
            static const double sizes[] = {24, 18, 14, 12, 10, 9};
            style.bold = true;
            style.size = sizes[tag - GUMBO_TAG_H1];
            isBlock = true;
            block.spacingBefore = 12;
            block.spacingAfter = 6;
            break;
        }
        case GUMBO_TAG_P:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_LEGEND:
            isBlock = true;
            if (tag == GUMBO_TAG_P)
                block.spacingAfter = 6;
            if (tag == GUMBO_TAG_CENTER)
                block.alignment = TextAlignment::center;
            break;
        case GUMBO_TAG_DD:
        case GUMBO_TAG_BLOCKQUOTE:
            isBlock = true;
            box.marginLeft = 36;
            break;
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_LISTING:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_PLAINTEXT:
            isBlock = true;
            style.family = "monospace";
            break;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_DIR: {
            isBlock = true;
            // Bullets change with the depth of nesting: disc, circle, then square.
            block.listStyle = tag == GUMBO_TAG_OL  ? ListStyle::decimal
                              : lists_.empty()     ? ListStyle::disc
                              : lists_.size() == 1 ? ListStyle::circle
                                                   : ListStyle::square;
            ListState list;
            if (const GumboAttribute* start = gumbo_get_attribute(&element.attributes, "start")) {
                char* end = nullptr;
                const long value = std::strtol(start->value, &end, 10);
                if (end != start->value && std::abs(value) < 1000000000)
                    list.counter = value - 1;
            }
            lists_.push_back(list);
            pushedList = true;
            box.paddingLeft = 36;
            break;
        }
        case GUMBO_TAG_LI:
            isBlock = true;
            break;
        case GUMBO_TAG_TABLE:
            isBlock = true;
            break;
        case GUMBO_TAG_TR:
            isBlock = true;
            break;
        case GUMBO_TAG_HR:
            startBlock(block);
            break;
        case GUMBO_TAG_BR:
            if (cellIndex_ != -1) {
                text(" ", style);
            } else {
                builder_.lineBreak(style);
                pendingSpace_ = false;
            }
            return;
        default:
            break;
        }
        applyPresentationalHints(element, block);
        box.displayNone = gumbo_get_attribute(&element.attributes, "hidden") != nullptr;
        const GumboAttribute* inlineStyle = gumbo_get_attribute(&element.attributes, "style");
        if (!sheet_.empty() || inlineStyle != nullptr) {
            for (const CssDeclaration& d :
                 sheet_.cascade(node, inlineStyle != nullptr ? inlineStyle->value : ""))
                applyDeclaration(d, parent, style, block, box);
        }
        if (box.displayNone) {
            if (pushedList)
                lists_.pop_back();
            return;
        }
        if (tag == GUMBO_TAG_BODY || tag == GUMBO_TAG_HTML)
            box = {}; // the page's margins: the output's pages have their own
        block.indent = parentIndent + box.marginLeft + box.paddingLeft;
        block.rightIndent = parentRightIndent + box.marginRight + box.paddingRight;
        if (box.marginTop || box.paddingTop)
            block.spacingBefore = box.marginTop.value_or(0) + box.paddingTop.value_or(0);
        if (box.marginBottom || box.paddingBottom)
            block.spacingAfter = box.marginBottom.value_or(0) + box.paddingBottom.value_or(0);
        if (tag == GUMBO_TAG_LI) {
            long counter = 1;
            if (!lists_.empty()) {
                ListState& list = lists_.back();
                if (const GumboAttribute* value =
                        gumbo_get_attribute(&element.attributes, "value")) {
                    char* end = nullptr;
                    const long v = std::strtol(value->value, &end, 10);
                    if (end != value->value && std::abs(v) < 1000000000)
                        list.counter = v - 1;
                }
                counter = ++list.counter;
            }
            marker = listMarker(block.listStyle, counter);
            if (!sheet_.empty()) {
                for (const CssDeclaration& d : sheet_.cascade(node, {}, true)) {
                    if (d.property == "content") {
                        const std::string v = lower(d.value);
                        marker = v == "none" || v == "normal"
                                     ? std::string()
                                     : std::string(trim(generatedContent(d.value, counter)));
                    }
                }
            }
        }
        if (tag == GUMBO_TAG_HR) {
            std::string rule;
            for (int i = 0; i < 40; ++i)
                rule += "\u2500";
            builder_.append(rule, CharacterStyle{});
            endBlock();
            return;
        }
    }
    const bool inCell = cellIndex_ != -1;
    if (isBlock && !inCell) {
        startBlock(block);
        if (!marker.empty()) {
            ParagraphStyle p = *builder_.paragraphStyle();
            p.firstLineHeadIndent = std::max(0.0, p.headIndent - 18);
            p.tabStops = {{p.headIndent, TextAlignment::left}};
            builder_.setParagraphStyle(p);
            CharacterStyle markStyle = style;
            builder_.append(marker + "\t", markStyle);
            markerOnly_ = true;
        }
    }
    if (tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
        tag == GUMBO_TAG_PLAINTEXT)
        ++pre_;
    const int savedCell = cellIndex_;
    if (tag == GUMBO_TAG_TR && !inCell)
        cellIndex_ = 0;
    for (unsigned i = 0; i < children->length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children->data[i]);
        if (tag == GUMBO_TAG_TR && child->type == GUMBO_NODE_ELEMENT &&
            (child->v.element.tag == GUMBO_TAG_TD || child->v.element.tag == GUMBO_TAG_TH) &&
            savedCell == -1) {
            // Every cell after the first starts with a tab, empty cells too, so columns line up.
            if (cellIndex_ > 0)
                builder_.append("\t", CharacterStyle{});
            ++cellIndex_;
            pendingSpace_ = false;
        }
        walk(child, style, block, depth + 1);
    }
    if (tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
        tag == GUMBO_TAG_PLAINTEXT)
        --pre_;
    if (tag == GUMBO_TAG_TR && savedCell == -1)
        cellIndex_ = -1;
    if (pushedList)
        lists_.pop_back();
    if (isBlock && !inCell)
        endBlock();
}

AttributedString HtmlReader::read(const GumboNode* root) {
    walk(root, CharacterStyle{}, BlockState{}, 0);
    return builder_.finish();
}

} // namespace

std::string limitHtmlNesting(std::string_view html, int maxDepth) {
    std::string out;
    out.reserve(html.size());
    std::vector<std::string> open;
    int dropped = 0;
    size_t i = 0;
    while (i < html.size()) {
        const size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, lt - i));
        if (html.compare(lt, 4, "<!--") == 0) {
            const size_t end = html.find("-->", lt + 4);
            const size_t stop = end == std::string_view::npos ? html.size() : end + 3;
            out.append(html.substr(lt, stop - lt));
            i = stop;
            continue;
        }
        const size_t gt = html.find('>', lt);
        if (gt == std::string_view::npos) {
            out.append(html.substr(lt));
            break;
        }
        const std::string_view tag = html.substr(lt, gt - lt + 1);
        const bool closing = tag.size() > 1 && tag[1] == '/';
        size_t n = closing ? 2 : 1;
        size_t m = n;
        while (m < tag.size() &&
               (std::isalnum(static_cast<unsigned char>(tag[m])) || tag[m] == '!'))
            ++m;
        const std::string name = lower(tag.substr(n, m - n));
        i = gt + 1;
        if (name.empty() || neverNests(name) || tag[tag.size() - 2] == '/') {
            out.append(tag);
            continue;
        }
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            // Raw text: copy through to its closing tag untouched.
            const std::string close = "</" + name;
            const std::string rest =
                lower(html.substr(i, std::min<size_t>(html.size() - i, 1 << 20)));
            size_t end = rest.find(close);
            out.append(tag);
            if (!closing) {
                const size_t stop = end == std::string::npos ? html.size() : i + end;
                out.append(html.substr(i, stop - i));
                i = stop;
            }
            continue;
        }
        if (!closing) {
            if (static_cast<int>(open.size()) >= maxDepth) {
                ++dropped;
                continue; // too deep: the tag goes, its text stays
            }
            open.push_back(name);
            out.append(tag);
        } else {
            auto found = std::find(open.rbegin(), open.rend(), name);
            if (found != open.rend()) {
                open.erase(std::next(found).base(), open.end());
                out.append(tag);
            } else if (dropped == 0) {
                out.append(tag);
            }
        }
    }
    return out;
}

namespace {

// href resolved against the page's address (RFC 3986, for the forms pages use), without its
// fragment.
std::string resolveUrl(std::string_view base, std::string_view href) {
    href = trim(href);
    href = href.substr(0, href.find('#'));
    const size_t colon = href.find(':');
    if (colon != std::string_view::npos && colon > 0 &&
        href.find_first_of("/?") > colon) // it has a scheme of its own
        return std::string(href);
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(href);
    if (href.starts_with("//"))
        return std::string(base.substr(0, schemeEnd + 1)).append(href);
    const size_t pathStart = std::min(base.find('/', schemeEnd + 3), base.size());
    std::string path;
    if (href.starts_with('/')) {
        path = href;
    } else {
        const std::string_view basePath =
            base.substr(pathStart, base.find_first_of("?#", pathStart) - pathStart);
        path = std::string(basePath.substr(0, basePath.rfind('/') + 1)).append(href);
        if (!path.starts_with('/'))
            path.insert(0, "/");
    }
    // Remove "." and ".." segments.
    std::vector<std::string_view> segments;
    const std::string_view query =
        std::string_view(path).substr(std::min(path.find('?'), path.size()));
    const std::string_view whole = std::string_view(path).substr(0, path.size() - query.size());
    size_t i = 1;
    while (i <= whole.size()) {
        const size_t slash = std::min(whole.find('/', i), whole.size());
        const std::string_view segment = whole.substr(i, slash - i);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            if (slash == whole.size())
                segments.emplace_back();
        } else if (segment == ".") {
            if (slash == whole.size())
                segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        i = slash + 1;
    }
    std::string out(base.substr(0, pathStart));
    for (std::string_view segment : segments)
        out.append("/").append(segment);
    if (segments.empty())
        out.append("/");
    return out.append(query);
}

bool mediaAttributeApplies(const GumboElement& element) {
    const GumboAttribute* media = gumbo_get_attribute(&element.attributes, "media");
    return media == nullptr || trim(media->value).empty() || cssMediaApplies(media->value);
}

// The page's <style> elements and linked sheets that came with it, in document order.
void collectStyleSheets(const GumboNode* node, const std::string& pageUrl,
                        const std::vector<LinkedStyleSheet>& linked,
                        std::vector<const std::string*>& sources, std::vector<std::string>& styles,
                        std::vector<bool>& used, int depth) {
    if (depth > maxHtmlNesting + 16 ||
        (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
         node->type != GUMBO_NODE_TEMPLATE))
        return;
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
        const GumboElement& element = node->v.element;
        if (element.tag == GUMBO_TAG_STYLE) {
            if (mediaAttributeApplies(element)) {
                std::string css;
                for (unsigned i = 0; i < children.length; ++i) {
                    const auto* child = static_cast<const GumboNode*>(children.data[i]);
                    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                        css += child->v.text.text;
                }
                styles.push_back(std::move(css));
                sources.push_back(nullptr); // the next of styles
            }
            return;
        }
        if (element.tag == GUMBO_TAG_LINK) {
            const GumboAttribute* rel = gumbo_get_attribute(&element.attributes, "rel");
            const GumboAttribute* href = gumbo_get_attribute(&element.attributes, "href");
            const std::string relation = rel != nullptr ? lower(rel->value) : std::string();
            if (href != nullptr && relation.find("stylesheet") != std::string::npos) {
                // Alternate sheets and those for other media are named, and left out.
                const bool applies = relation.find("alternate") == std::string::npos &&
                                     mediaAttributeApplies(element);
                const std::string url = resolveUrl(pageUrl, href->value);
                for (size_t i = 0; i < linked.size(); ++i) {
                    if (!used[i] && (linked[i].url == url || linked[i].url == trim(href->value))) {
                        used[i] = true;
                        if (applies)
                            sources.push_back(&linked[i].css);
                        break;
                    }
                }
            }
            return;
        }
    }
    for (unsigned i = 0; i < children.length; ++i)
        collectStyleSheets(static_cast<const GumboNode*>(children.data[i]), pageUrl, linked,
                           sources, styles, used, depth + 1);
}

// The page's style sheet: linked sheets that no <link> names come first (a sheet's @import
// brings them in before its own rules), then the sheets in document order.
CssStyleSheet pageStyleSheet(const GumboNode* root, const std::string& pageUrl,
                             const std::vector<LinkedStyleSheet>& linked) {
    std::vector<const std::string*> sources;
    std::vector<std::string> styles;
    std::vector<bool> used(linked.size(), false);
    collectStyleSheets(root, pageUrl, linked, sources, styles, used, 0);
    CssStyleSheet sheet;
    for (size_t i = 0; i < linked.size(); ++i) {
        if (!used[i])
            sheet.add(linked[i].css);
    }
    size_t nextStyle = 0;
    for (const std::string* source : sources)
        sheet.add(source != nullptr ? *source : styles[nextStyle++]);
    return sheet;
}

} // namespace

AttributedString readHtml(std::string_view bytes, const std::string& encodingName,
                          const std::string& pageUrl,
                          const std::vector<LinkedStyleSheet>& linkedSheets) {
    const std::string text = limitHtmlNesting(utf8Html(bytes, encodingName), maxHtmlNesting);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 100; // we never report them; stop collecting early
    GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
    if (output == nullptr)
        throw DocumentError("html: parser failed");
    struct Destroy {
        GumboOptions options;
        GumboOutput* output;
        ~Destroy() { gumbo_destroy_output(&options, output); }
    } destroy{options, output};
    const CssStyleSheet sheet = pageStyleSheet(output->document, pageUrl, linkedSheets);
    return HtmlReader(sheet).read(output->document);
}

} // namespace vrix
