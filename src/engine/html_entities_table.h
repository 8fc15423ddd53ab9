#pragma once
// The HTML5 named character references as a sorted table (html_entities_table.cpp is generated
// by scripts/generate-html-entities), for a binary search by name.

#include <cstddef>
#include <cstdint>

namespace vrix::html_entities {

struct Entry {
    std::uint16_t nameOffset; // into namePool
    std::uint8_t nameLength;
    char32_t first;
    char32_t second; // 0: the name stands for one code point
};

extern const char namePool[];
extern const Entry entries[];
extern const std::size_t entryCount;

} // namespace vrix::html_entities
