#include "platform/documents/list_markers.h"

#include <array>
#include <utility>

namespace vrix {

namespace {

std::string roman(long value) {
    static const std::array<std::pair<int, const char*>, 13> table{{{1000, "m"},
                                                                    {900, "cm"},
                                                                    {500, "d"},
                                                                    {400, "cd"},
                                                                    {100, "c"},
                                                                    {90, "xc"},
                                                                    {50, "l"},
                                                                    {40, "xl"},
                                                                    {10, "x"},
                                                                    {9, "ix"},
                                                                    {5, "v"},
                                                                    {4, "iv"},
                                                                    {1, "i"}}};
    if (value <= 0 || value >= 4000) {
        return std::to_string(value);
    }
    std::string out;
    for (const auto& [amount, letters] : table) {
        while (value >= amount) {
            out += letters;
            value -= amount;
        }
    }
    return out;
}

std::string letters(long value) {
    if (value <= 0 || value > 100000) {
        return std::to_string(value);
    }
    // a..z, then aa..zz, as word processors count.
    const char letter = static_cast<char>('a' + (value - 1) % 26);
    return std::string(static_cast<size_t>((value - 1) / 26 + 1), letter);
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

} // namespace

std::string formatCounter(long value, NumberFormat format) {
    switch (format) {
    case NumberFormat::decimal:
        return std::to_string(value);
    case NumberFormat::lowerLetter:
        return letters(value);
    case NumberFormat::upperLetter:
        return upper(letters(value));
    case NumberFormat::lowerRoman:
        return roman(value);
    case NumberFormat::upperRoman:
        return upper(roman(value));
    case NumberFormat::bullet:
    case NumberFormat::none:
        return {};
    }
    return {};
}

std::string visibleBullet(std::string_view stored) {
    if (stored.empty()) {
        return "\u2022";
    }
    // U+F000-U+F0FF (symbol fonts) are encoded EF 80..83 xx.
    if (stored.size() == 3 && static_cast<unsigned char>(stored[0]) == 0xEF &&
        static_cast<unsigned char>(stored[1]) >= 0x80 &&
        static_cast<unsigned char>(stored[1]) <= 0x83) {
        return "\u2022";
    }
    if (stored == "o") {
        return "\u25E6";
    }
    return std::string(stored);
}

} // namespace vrix
