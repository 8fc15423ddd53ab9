/*
 * Converts CSS property values read by the HTML reader into the styled text's types: colours,
 * point sizes and lengths, shorthand words, a font family, bold and italic flags, list styles and
 * list marker text. Most parsers trim and lower the value first and return std::nullopt for
 * anything they cannot read. em and rem are resolved against sizes the caller passes, with 12
 * points used when those are not positive. Marker text comes from listStyleMarker, which
 * cssGeneratedContent also calls for counter() items. No function keeps state between calls; the
 * tables are read-only statics.
 */
#include "platform/documents/css_values.h"

#include "platform/documents/ascii_text.h"
#include "platform/documents/list_markers.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vrix {

std::optional<Color> parseCssColor(std::string_view value) {
    value = withoutAsciiBlanks(value);
    // Matching runs on the lowered copy, so hex digits and colour names are case-insensitive and
    // hex only has to accept 'a' to 'f'.
    const std::string v = asciiLowered(value);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    // In #rrggbb each pair of digits is one byte: "#ff8000" gives 255, 128 and 0, so red is 1.0,
    // green about 0.5 and blue 0. A single non-hex digit rejects the whole value.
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
    // In #rgb each digit is doubled, since multiplying by 17 turns 0xa into 0xaa: "#1a2" gives 17,
    // 170 and 34 out of 255.
    if (v.size() == 4 && v[0] == '#') {
        int r = hex(v[1]), g = hex(v[2]), b = hex(v[3]);
        if (r < 0 || g < 0 || b < 0)
            return std::nullopt;
        return Color::rgba(r * 17 / 255.0, g * 17 / 255.0, b * 17 / 255.0);
    }
    // Covers both rgb( and rgba(. Three numbers are read with strtod, each with an optional %, and
    // commas or spaces between them. Anything after the third number, such as an alpha, is not
    // read. A missing number, as in "rgb(1,2)", leaves strtod stuck at ")" and rejects the value.
    if (v.starts_with("rgb")) {
        const size_t open = v.find('(');
        if (open == std::string::npos)
            return std::nullopt;
        double c[3] = {0, 0, 0};
        const char* p = v.c_str() + open + 1;
        for (double& component : c) {
            char* end = nullptr;
            component = std::strtod(p, &end);
            if (end == p || std::isnan(component)) // strtod reads "nan", CSS has no such number
                return std::nullopt;
            // A percentage is scaled to 0..255, so 50% becomes 127.5, which ends up as 0.5 after
            // the division.
            if (*end == '%')
                component = component * 2.55, ++end;
            while (*end == ',' || *end == ' ')
                ++end;
            p = end;
        }
        // Clamping brings values such as -20 or 300, and any infinity strtod reads, into 0..1.
        return Color::rgba(std::clamp(c[0], 0.0, 255.0) / 255, std::clamp(c[1], 0.0, 255.0) / 255,
                           std::clamp(c[2], 0.0, 255.0) / 255);
    }
    static const std::pair<const char*, unsigned> named[] = {
        {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x008000},
        {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"gray", 0x808080},   {"grey", 0x808080},
        {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
        {"lime", 0x00FF00},   {"olive", 0x808000},  {"navy", 0x000080},   {"teal", 0x008080},
        {"aqua", 0x00FFFF},   {"orange", 0xFFA500}};
    // A name must match the whole lowered value, so "Red" matches but "red !important" does not.
    for (const auto& [name, rgb] : named) {
        if (v == name)
            return Color::rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                               (rgb & 0xFF) / 255.0);
    }
    return std::nullopt;
}

// A CSS length or keyword as points; parentSize resolves em and %, rootSize rem. Sizes in em
// nested in each other grow without end; they stop at the largest size word processors take.
std::optional<double> parseCssFontSize(std::string_view value, double parentSize, double rootSize) {
    constexpr double largest = 1638;
    const std::string v = asciiLowered(withoutAsciiBlanks(value));
    static const std::pair<const char*, double> keywords[] = {
        {"xx-small", 7}, {"x-small", 7.5}, {"small", 10},   {"medium", 12},
        {"large", 13.5}, {"x-large", 18},  {"xx-large", 24}};
    // Keywords are tried first and give fixed sizes, whatever parentSize is.
    for (const auto& [name, size] : keywords) {
        if (v == name)
            return size;
    }
    char* end = nullptr;
    const double number = std::strtod(v.c_str(), &end);
    // The test is negated so that NaN, which fails every comparison, is rejected along with zero,
    // negatives and values above 1000.
    if (end == v.c_str() || !(number > 0 && number <= 1000))
        return std::nullopt;
    const std::string unit(end);
    const double base = parentSize > 0 ? parentSize : 12;
    if (unit == "pt")
        return number;
    // A bare number is taken as pixels at 0.75 points each, so "16px" and "16" both give 12.
    if (unit == "px" || unit.empty())
        return number * 0.75;
    // em and % scale the parent size and are capped at largest: "1.5em" and "150%" under a
    // 10-point parent both give 15.
    if (unit == "em")
        return std::min(number * base, largest);
    if (unit == "rem")
        return std::min(number * (rootSize > 0 ? rootSize : 12), largest);
    if (unit == "%")
        return std::min(number / 100 * base, largest);
    return std::nullopt;
}

// A CSS length as points; fontSize resolves em, rootSize rem. Percentages of a width we do
// not know, and anything unreadable, give nothing.
std::optional<double> parseCssLength(std::string_view value, double fontSize, double rootSize) {
    const std::string v = asciiLowered(withoutAsciiBlanks(value));
    if (v == "auto")
        return 0.0;
    char* end = nullptr;
    const double number = std::strtod(v.c_str(), &end);
    // Negative lengths are accepted, but only when they are finite and within 10000 either way.
    if (end == v.c_str() || !std::isfinite(number) || std::abs(number) > 10000)
        return std::nullopt;
    const std::string_view unit(end);
    // Points per unit: an inch is 72 points, so "2.54cm" also gives 72.
    static const std::pair<const char*, double> units[] = {
        {"pt", 1}, {"px", 0.75}, {"in", 72}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4}, {"pc", 12}};
    for (const auto& [name, points] : units) {
        if (unit == name)
            return number * points;
    }
    // Unlike font sizes, em and rem lengths have no cap.
    if (unit == "em")
        return number * (fontSize > 0 ? fontSize : 12);
    if (unit == "rem")
        return number * (rootSize > 0 ? rootSize : 12);
    // A unitless number is accepted only when it is zero, so "5" gives nothing; so does any %
    // value.
    if (unit.empty() && number == 0)
        return 0.0;
    return std::nullopt;
}

void appendCssEscape(std::string_view s, size_t& i, std::string& out) {
    // Steps past the backslash. The caller must have checked that a character follows it.
    ++i;
    size_t digits = 0;
    char32_t code = 0;
    // At most six hex digits are read, so "\0000411" reads 000041 and leaves the final 1 as text.
    while (digits < 6 && i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
        const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        code = code * 16 + static_cast<char32_t>(h <= '9' ? h - '0' : h - 'a' + 10);
        ++digits;
        ++i;
    }
    // With no hex digit, the next character stands for itself: \" gives a quote without ending the
    // string.
    if (digits == 0) {
        out.push_back(s[i++]);
        return;
    }
    appendUtf8(out, code == 0 ? 0xFFFD : code);
    // Consuming one blank lets a hex letter follow an escape: "\41 b" gives the escaped character
    // and then "b".
    if (i < s.size() && isAsciiBlank(s[i]))
        ++i;
}

// The values of a shorthand (margin, padding, font), split at blanks outside quotes.
std::vector<std::string_view> splitCssValues(std::string_view value) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < value.size()) {
        // Leading blanks are skipped. Trailing blanks leave an empty span, which the end > i check
        // drops.
        while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
            ++i;
        size_t end = i;
        char quote = 0;
        // Blanks inside quotes do not split, so `bold 12pt "Times New Roman"` gives three values,
        // quotes kept. An unclosed quote runs to the end.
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
std::string firstCssFamily(std::string_view value) {
    std::string_view first = withoutAsciiBlanks(value.substr(0, value.find(',')));
    // Quotes are removed by dropping the first and last character.
    if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"'))
        first = first.substr(1, first.size() - 2);
    // Generic family names come back lowered and other names keep their case: "Serif, x" gives
    // "serif", "'Arial', sans-serif" gives "Arial".
    const std::string generic = asciiLowered(first);
    if (generic == "sans-serif" || generic == "serif" || generic == "monospace")
        return generic;
    return std::string(first);
}

// v is compared as given, without trimming or lowering. bolder and lighter are judged on their
// own, not against an inherited weight.
std::optional<bool> parseCssBold(const std::string& v) {
    if (v == "bold" || v == "bolder")
        return true;
    if (v == "normal" || v == "lighter")
        return false;
    char* end = nullptr;
    const long weight = std::strtol(v.c_str(), &end, 10);
    // The whole string must be an integer from 1 to 1000, with 600 and above bold: "500" gives
    // false and "600.5" gives nothing.
    if (end != v.c_str() && *end == '\0' && weight >= 1 && weight <= 1000)
        return weight >= 600;
    return std::nullopt;
}

std::optional<bool> parseCssItalic(const std::string& v) {
    // Any value starting with oblique counts, so an angle after it is accepted.
    if (v == "italic" || v.starts_with("oblique"))
        return true;
    if (v == "normal")
        return false;
    return std::nullopt;
}

std::optional<ListStyle> parseCssListStyleType(std::string_view value) {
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
    const std::string v = asciiLowered(withoutAsciiBlanks(value));
    for (const auto& [name, style] : names) {
        if (v == name)
            return style;
    }
    return std::nullopt;
}

// The HTML type attribute of a list or an item: "1", "a", "A", "i", "I" (letter case counts),
// or a bullet's name.
std::optional<ListStyle> parseHtmlListType(std::string_view type) {
    type = withoutAsciiBlanks(type);
    // The single-letter types are compared before any lowering, because "a" and "A" differ.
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
    // Other words go through parseCssListStyleType, which lowers them, so "DISC" is accepted.
    // Numbered styles, "none" and unknown words give nothing, because an empty optional equals no
    // bullet.
    const auto bullet = parseCssListStyleType(type);
    if (bullet == ListStyle::disc || bullet == ListStyle::circle || bullet == ListStyle::square)
        return bullet;
    return std::nullopt;
}

// The marker the other readers give for the same list: "1." "a." "i." and "•" "◦" "▪".
std::string listStyleMarker(ListStyle style, long counter) {
    // The numbered cases append "." to formatCounter's text, and cssGeneratedContent relies on
    // that final byte.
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
    // Reached only for a value outside the enumerators.
    return {};
}

// The text of a ::before box's content: its strings, and its counters as the item's number.
// Online editors mark list items this way ("\25cf  ", counter(lst-1, lower-roman) ". ").
// A marker is a few characters: past maxGeneratedContent bytes the rest is left out, so a
// long string cannot be copied for every item of a long list.
std::string cssGeneratedContent(std::string_view value, long counter) {
    std::string out;
    size_t i = 0;
    // Copying stops at the cap only at the start of a UTF-8 character. A continuation byte
    // (10xxxxxx) at i is still copied, so no character is split.
    const auto full = [&] {
        return out.size() >= maxGeneratedContent &&
               (i >= value.size() || (static_cast<unsigned char>(value[i]) & 0xC0) != 0x80);
    };
    while (i < value.size() && !full()) {
        const char c = value[i];
        // A quoted string is copied with its escapes decoded. A missing closing quote runs to the
        // end of the value.
        if (c == '"' || c == '\'') {
            ++i;
            while (i < value.size() && value[i] != c && !full()) {
                if (value[i] == '\\' && i + 1 < value.size())
                    appendCssEscape(value, i, out);
                else
                    out.push_back(value[i++]);
            }
            // Skips the closing quote, or steps past where the string stopped early.
            ++i;
        } else if (asciiLowered(value.substr(i, 8)) == "counter(" ||
                   asciiLowered(value.substr(i, 9)) == "counters(") {
            // The style is whatever follows the last comma before ")". In counters(name, ". ",
            // lower-roman) the separator string is ignored, and with no comma or an unknown name
            // the number is decimal.
            const size_t close = value.find(')', i);
            const std::string_view inside = value.substr(
                i, close == std::string_view::npos ? std::string_view::npos : close - i);
            const size_t comma = inside.rfind(',');
            ListStyle style = ListStyle::decimal;
            if (comma != std::string_view::npos) {
                if (auto named = parseCssListStyleType(inside.substr(comma + 1)))
                    style = *named;
            }
            // The number is always the item's counter, whatever counter name is written.
            std::string number = listStyleMarker(style, counter);
            // Relies on the enum order: decimal through upperRoman are the numbered styles ending
            // in ".", while bullets keep their glyph and none stays empty.
            if (style >= ListStyle::decimal && style < ListStyle::none)
                number.pop_back(); // the counter alone, without the list's "."
            out += number;
            // An unclosed counter( takes up the rest of the value.
            i = close == std::string_view::npos ? value.size() : close + 1;
        } else {
            // Anything else, such as blanks or identifiers, is skipped one byte at a time.
            ++i;
        }
    }
    return out;
}

} // namespace vrix
