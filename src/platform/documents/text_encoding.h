#pragma once
// Turning the bytes of a text file into UTF-8: byte-order marks, detection with uchardet and
// conversion with iconv.

#include "platform/text/utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace vrix {

// The bytes converted from the named charset (an iconv name) to UTF-8; nothing when the bytes
// are not valid in that charset or iconv does not know it.
std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& charset);

// The charset uchardet guesses, as an iconv name; nothing when it has no answer. uchardet
// names Windows-1252 text "ISO-8859-1": that answer comes back as "WINDOWS-1252", which
// decodes the same letters and the 0x80-0x9F punctuation as well.
std::optional<std::string> detectCharset(std::string_view bytes);

// The detected charset when the answer can be trusted, else nothing. uchardet is right about
// multi-byte charsets, and about Cyrillic, Greek, Hebrew, Arabic and Thai code pages when the
// text is written mostly in that script. Its Latin single-byte answers are not trusted at any
// length: short Western text in Windows-1252 comes back as ISO-8859-13, IBM852, ISO-8859-2,
// Windows-1250 or Windows-1258 (measured on system translation catalogues: about half of
// single Italian lines, and about one Italian text in twelve still at 2 KB).
std::optional<std::string> trustedCharset(std::string_view bytes);

// The whole text of a file: a UTF-8, UTF-16 or UTF-32 byte-order mark decides the encoding and
// is removed; otherwise valid UTF-8, then the trusted detected charset, then Windows-1252, then
// ISO Latin 1 (which accepts any bytes). Data holding NUL characters is binary, not text:
// nothing.
std::optional<std::string> decodeText(std::string_view bytes);

} // namespace vrix
