#pragma once
// Case and blanks in HTML and CSS text, where both are ASCII: a tag's or property's name in
// any case, and the five blanks HTML and CSS skip (space, tab, line feed, carriage return,
// form feed).

#include <string>
#include <string_view>

namespace vrix {

inline bool isAsciiBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

inline std::string_view withoutAsciiBlanks(std::string_view text) {
    while (!text.empty() && isAsciiBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace vrix
