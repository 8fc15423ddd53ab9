#pragma once
// Small UTF-8 helpers for text that comes from outside (files, parsers).

#include <cstddef>
#include <string>
#include <string_view>

namespace vrix {

// Length in bytes of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not
// one (truncated, overlong, surrogate, above U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// Decodes the valid sequence at text[i] (see utf8SequenceLength); 0xFFFD when invalid.
char32_t utf8Decode(std::string_view text, std::size_t i, std::size_t* length = nullptr);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

bool isValidUtf8(std::string_view text);

// The text with every invalid byte sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view text);

} // namespace vrix
