#pragma once
// Characters stored in the Symbol font's own encoding (Word keeps them as U+F020-U+F0FF or as
// 0x20-0xFF with the font named "Symbol") turned into the Unicode characters they show.

#include <string>

namespace vrix {

// The Unicode text a Symbol-font code shows; empty for codes it leaves blank.
std::string symbolFontCharacter(unsigned code);

} // namespace vrix
