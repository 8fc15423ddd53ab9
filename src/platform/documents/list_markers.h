#pragma once
// List markers shared by the document readers: counters in decimal, letters and roman numerals,
// the bullet characters that word processors store in symbol fonts, and Word's way of numbering
// the items of a multi-level list.

#include "platform/text/attributed_string.h"

#include <array>
#include <string>
#include <string_view>

namespace vrix {

enum class NumberFormat { decimal, lowerLetter, upperLetter, lowerRoman, upperRoman, bullet, none };

std::string formatCounter(long value, NumberFormat format);

// A bullet as a user sees it: symbol-font private-use characters become "•".
std::string visibleBullet(std::string_view stored);

// The number format a Word number-format code stands for (.doc list levels, RTF \levelnfc):
// formats we do not write out (ordinals, East Asian counting...) count in decimal.
NumberFormat wordNumberFormat(int code);

// One level of a Word-style list.
struct ListLevelFormat {
    NumberFormat format = NumberFormat::decimal;
    // The marker: %1..%9 stand for the current numbers of levels 1..9, in their own formats;
    // for a bullet, the bullet character as stored.
    std::string text = "%1.";
    long start = 1;
};
using ListLevelFormats = std::array<ListLevelFormat, 9>;

// A marker longer than this is cut: a level's text repeating a huge number would otherwise make
// every item of a small hostile document a large piece of text.
inline constexpr size_t maxListMarkerBytes = 256;

// Appends as many whole characters of `utf8` as keep `marker` within maxListMarkerBytes: a
// marker's text as written is kept no longer than a counted one.
void appendWithinMarkerLength(std::string& marker, std::string_view utf8);

// The counters of one list, numbered as Word numbers: an item continues the count of its level
// through the whole list, and ends the counts of the levels below it.
class ListCounters {
public:
    // Counts an item at `level` (0..8) and returns its marker, at most maxListMarkerBytes long;
    // empty when its level shows nothing (or the level is out of range). A count stops at the
    // largest number rather than wrapping.
    std::string next(const ListLevelFormats& levels, int level);
    // The next item at `level` is numbered `start`.
    void restartAt(int level, long start);

private:
    std::array<long, 9> values_{};
    std::array<bool, 9> counting_{};
};

// The paragraph of a list item whose marker is followed by a tab: a tab stop at the head
// indent brings the item's text to it, whatever the default stops.
void addListTabStop(ParagraphStyle& style);

} // namespace vrix
