#pragma once
// List marker text shared by the DOCX and ODT readers: counters in decimal, letters and roman
// numerals, and the bullet characters that word processors store in symbol fonts.

#include <string>
#include <string_view>

namespace vrix {

enum class NumberFormat { decimal, lowerLetter, upperLetter, lowerRoman, upperRoman, bullet, none };

std::string formatCounter(long value, NumberFormat format);

// A bullet as a user sees it: symbol-font private-use characters become "•".
std::string visibleBullet(std::string_view stored);

} // namespace vrix
