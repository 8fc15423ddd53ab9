/*
 * Builds list markers: counters written as numbers, letters or roman numerals, bullets made
 * visible, and markers kept within maxListMarkerBytes without splitting a UTF-8 character.
 * ListCounters::next advances a level's counter, clears the levels below it, and fills the level's
 * text pattern from the counters it names. restartAt sets where a level's next number falls.
 * addListTabStop gives an indented paragraph a tab stop at its head indent.
 */
#include "platform/documents/list_markers.h"

#include <algorithm>
#include <array>
#include <limits>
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
    // Values outside 1..3999 get no roman form and fall back to decimal.
    if (value <= 0 || value >= 4000) {
        return std::to_string(value);
    }
    std::string out;
    // The table runs from largest to smallest and takes each amount as often as it fits: 1994
    // gives m, cm, xc, iv, "mcmxciv".
    for (const auto& [amount, letters] : table) {
        while (value >= amount) {
            out += letters;
            value -= amount;
        }
    }
    return out;
}

std::string letters(long value) {
    // Zero, negatives and values past 100000 are written in decimal.
    if (value <= 0 || value > 100000) {
        return std::to_string(value);
    }
    // a..z, then aa..zz, as word processors count; a marker never grows past the longest one
    // kept, so a long list cannot make its markers grow with its length.
    const char letter = static_cast<char>('a' + (value - 1) % 26);
    // One letter, repeated: 28 picks index 27 % 26 = 1, "b", and repeats it 27 / 26 + 1 = 2 times,
    // giving "bb".
    return std::string(std::min(static_cast<size_t>((value - 1) / 26 + 1), maxListMarkerBytes),
                       letter);
}

// A marker cut to its longest whole characters within maxListMarkerBytes.
std::string withinMarkerLength(std::string marker) {
    if (marker.size() <= maxListMarkerBytes)
        return marker;
    std::string cut;
    appendWithinMarkerLength(cut, marker);
    return cut;
}

// Only ASCII letters change, which covers everything roman and letters produce.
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
    // Reached only for a format value outside the listed cases.
    return {};
}

// An empty stored bullet or one in the symbol-font range shows as a plain bullet, and "o" shows as
// a white bullet.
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

void appendWithinMarkerLength(std::string& marker, std::string_view utf8) {
    // A marker already at the cap gets nothing more.
    if (marker.size() >= maxListMarkerBytes)
        return;
    size_t take = std::min(utf8.size(), maxListMarkerBytes - marker.size());
    // take starts as the room left, then backs up while the byte at the cut is a continuation byte
    // (10xxxxxx), so a character that doesn't fit is left out whole; with one byte of room, a
    // two-byte character adds nothing.
    while (take < utf8.size() && take > 0 &&
           (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80)
        --take;
    marker.append(utf8.substr(0, take));
}

NumberFormat wordNumberFormat(int code) {
    switch (code) {
    case 1:
        return NumberFormat::upperRoman;
    case 2:
        return NumberFormat::lowerRoman;
    case 3:
        return NumberFormat::upperLetter;
    case 4:
        return NumberFormat::lowerLetter;
    case 23:
        return NumberFormat::bullet;
    case 255:
        return NumberFormat::none;
    // Any code not listed, zero included, gives decimal.
    default:
        return NumberFormat::decimal;
    }
}

std::string ListCounters::next(const ListLevelFormats& levels, int level) {
    // Only levels 0 to 8 count; any other level gets an empty marker and leaves the counters
    // unchanged.
    if (level < 0 || level > 8)
        return {};
    const auto index = static_cast<size_t>(level);
    // The first count at a level since it was cleared is its start value; each later count adds
    // one, stopping at the largest long.
    if (!counting_[index])
        values_[index] = levels[index].start;
    else if (values_[index] < std::numeric_limits<long>::max())
        ++values_[index];
    counting_[index] = true;
    // Every level below this one is cleared, so the next item there starts again from its start
    // value.
    for (size_t deeper = index + 1; deeper < counting_.size(); ++deeper)
        counting_[deeper] = false;
    const ListLevelFormat& own = levels[index];
    // A level with format none still advances its counter above but shows nothing.
    if (own.format == NumberFormat::none)
        return {};
    if (own.format == NumberFormat::bullet)
        return withinMarkerLength(visibleBullet(own.text));
    std::string marker;
    const std::string& pattern = own.text;
    // Each "%N" with N from 1 to 9 becomes level N-1's counter in that level's format. For
    // example, "%1.%2)" with level 0 at 2 (decimal) and level 1 at 3 (lowerLetter) gives "2.c)".
    // The loop stops once the marker passes the cap, and the final trim cuts any overshoot.
    for (size_t i = 0; i < pattern.size() && marker.size() <= maxListMarkerBytes; ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            // A level not counted yet shows its first number.
            const auto which = static_cast<size_t>(pattern[i + 1] - '1');
            const long value = counting_[which] ? values_[which] : levels[which].start;
            marker += formatCounter(value, levels[which].format);
            ++i;
        } else {
            marker.push_back(pattern[i]);
        }
    }
    return withinMarkerLength(std::move(marker));
}

void ListCounters::restartAt(int level, long start) {
    if (level < 0 || level > 8)
        return;
    // next adds one before showing a value, so start - 1 is stored: restartAt(0, 5) followed by
    // next gives 5. At the lowest long the start is kept as is, avoiding underflow.
    values_[static_cast<size_t>(level)] =
        start > std::numeric_limits<long>::min() ? start - 1 : start;
    counting_[static_cast<size_t>(level)] = true;
}

void addListTabStop(ParagraphStyle& style) {
    if (style.headIndent <= 0)
        return;
    auto& stops = style.tabStops;
    // The left stop goes in at the position lower_bound finds, which keeps stops sorted by
    // location in order, provided they already are.
    const auto at = std::lower_bound(
        stops.begin(), stops.end(), style.headIndent,
        [](const TabStop& stop, double location) { return stop.location < location; });
    // A stop already exactly at the head indent leaves the list unchanged, so calling this twice
    // adds only one stop.
    if (at != stops.end() && at->location == style.headIndent)
        return;
    stops.insert(at, {style.headIndent, TextAlignment::left});
}

} // namespace vrix
