#pragma once
// CSS values as the HTML reader carries them: colours, font sizes and lengths in points, the
// words of a shorthand, a family list's first family, weights and slants, list marker styles
// and the generated content pages mark list items with.

#include "platform/text/attributed_string.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrix {

// #rgb, #rrggbb, rgb()/rgba() and the basic colour names.
std::optional<Color> parseCssColor(std::string_view value);
// A font size in points: a length, a percentage or em of parentSize, rem of rootSize (the
// page's own, its <html> element's), or a keyword.
std::optional<double> parseCssFontSize(std::string_view value, double parentSize, double rootSize);
// A length in points (fontSize resolves em, rootSize rem); nothing for percentages and what is
// unreadable.
std::optional<double> parseCssLength(std::string_view value, double fontSize, double rootSize);
// A CSS escape, its backslash at s[i] with a character after it: up to six hex digits (and one
// blank ending them) as the character they number, zero as U+FFFD, or else the next character
// as itself. Appends it to `out` and moves i past it.
void appendCssEscape(std::string_view s, std::size_t& i, std::string& out);
// The values of a shorthand (margin, padding, font), split at blanks outside quotes.
std::vector<std::string_view> splitCssValues(std::string_view value);
// The first family of a font-family list, unquoted; generic families in lower case.
std::string firstCssFamily(std::string_view value);
// font-weight and font-style (lower case) as bold or italic, or nothing when unreadable.
std::optional<bool> parseCssBold(const std::string& value);
std::optional<bool> parseCssItalic(const std::string& value);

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

std::optional<ListStyle> parseCssListStyleType(std::string_view value);
// An <ol>, <ul> or <li> type attribute: "1", "a", "A", "i", "I" (letter case counts) or a
// bullet's name.
std::optional<ListStyle> parseHtmlListType(std::string_view type);
// The marker the other readers give for the same list: "1." "a." "i." and "•" "◦" "▪".
std::string listStyleMarker(ListStyle style, long counter);
// The text of a ::before box's content: its strings, and its counters as the item's number.
// Online editors mark list items this way ("\25cf  ", counter(lst-1, lower-roman) ". "). At
// most about maxGeneratedContent bytes (whole characters).
inline constexpr std::size_t maxGeneratedContent = 256;
std::string cssGeneratedContent(std::string_view value, long counter);

} // namespace vrix
