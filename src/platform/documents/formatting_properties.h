#pragma once
// Character and paragraph formatting as a word processor's document states it at one level of
// its style hierarchy: defaults, a paragraph style and the styles it is based on, a character
// style, direct formatting. Unset fields inherit; over() lays one level on top of another.

#include "platform/documents/styled_text_builder.h"

#include <map>
#include <optional>
#include <string>

namespace vrix {

struct RunProperties {
    std::optional<std::string> family;
    std::optional<double> size;
    std::optional<double> sizePercent; // of the size beneath; a size stated above replaces it
    std::optional<bool> bold, italic, hidden;
    std::optional<LineStyle> underline, strikethrough;
    std::optional<std::optional<Color>> color; // set to nothing: the automatic colour

    void over(const RunProperties& o);
    // headingLevel 1..6: text in a heading, which looks like one even when its styles say
    // nothing of size or weight; 0: body text.
    CharacterStyle characterStyle(int headingLevel) const;
};

struct ParagraphProperties {
    std::optional<TextAlignment> alignment;
    std::optional<double> left, right, firstLine; // firstLine is relative (negative: hanging)
    std::optional<double> before, after;
    std::optional<double> line; // extra line spacing in points

    void over(const ParagraphProperties& o);
    ParagraphStyle paragraphStyle() const;
};

// What the named style states (the member own of its entry) laid over what the styles it is
// based on (its parent, recursively) state. A missing style states nothing; a chain that loops
// or runs deeper than 32 styles ends there.
template <class Style, class Properties>
Properties inheritedProperties(const std::map<std::string, Style>& styles, const std::string& name,
                               Properties Style::*own, int depth = 0) {
    auto found = styles.find(name);
    if (found == styles.end() || depth > 32)
        return {};
    const std::string& parent = found->second.parent;
    Properties p = parent.empty() || parent == name
                       ? Properties{}
                       : inheritedProperties(styles, parent, own, depth + 1);
    p.over(found->second.*own);
    return p;
}

} // namespace vrix
