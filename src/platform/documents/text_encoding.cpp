#include "platform/documents/text_encoding.h"

#include <cerrno>
#include <iconv.h>
#include <initializer_list>
#include <memory>
#include <uchardet/uchardet.h>

namespace vrix {

std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    std::string out;
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t written = 0;
    while (true) {
        char* outPtr = out.data() + written;
        size_t outLeft = out.size() - written;
        const size_t result = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        return std::nullopt; // EILSEQ or EINVAL: not valid in this charset
    }
    out.resize(written);
    return out;
}

std::optional<std::string> detectCharset(std::string_view bytes) {
    uchardet_t detector = uchardet_new();
    if (detector == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<uchardet, void (*)(uchardet_t)> guard(detector, uchardet_delete);
    if (uchardet_handle_data(detector, bytes.data(), bytes.size()) != 0) {
        return std::nullopt;
    }
    uchardet_data_end(detector);
    const char* found = uchardet_get_charset(detector);
    if (found == nullptr || *found == '\0') {
        return std::nullopt;
    }
    std::string name = found;
    if (name == "ISO-8859-1") {
        name = "WINDOWS-1252";
    }
    return name;
}

namespace {

bool isAnyOf(const std::string& name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

// Multi-byte charsets: their byte patterns are strict, and Western single-byte text never
// came back as one of them in the measurements.
bool isMultiByte(const std::string& name) {
    return isAnyOf(name, {"SHIFT_JIS", "EUC-JP", "ISO-2022-JP", "EUC-KR", "UHC", "ISO-2022-KR",
                          "BIG5", "GB18030", "EUC-TW", "HZ-GB-2312", "ISO-2022-CN", "UTF-16",
                          "UTF-16LE", "UTF-16BE", "UTF-32", "UTF-32LE", "UTF-32BE"});
}

// Single-byte code pages of scripts other than Latin: Cyrillic, Greek, Hebrew, Arabic, Thai.
bool isNonLatinSingleByte(const std::string& name) {
    return isAnyOf(name, {"ISO-8859-5", "WINDOWS-1251", "KOI8-R", "KOI8-U", "MAC-CYRILLIC",
                          "IBM855", "IBM866", "ISO-8859-7", "WINDOWS-1253", "ISO-8859-8",
                          "WINDOWS-1255", "ISO-8859-6", "WINDOWS-1256", "TIS-620", "ISO-8859-11"});
}

// Text written in a non-Latin single-byte script has at least as many bytes above 0x7F as
// ASCII letters; Western text, whose accented letters sit among ASCII ones, has far fewer.
// Measured: no Western line of some 80,000 passes, while about 97% of Cyrillic and Greek lines
// do (the others are mostly ASCII and lose a few letters to Windows-1252).
bool readsAsNonLatinScript(std::string_view bytes) {
    size_t high = 0;
    size_t asciiLetters = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            ++high;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            ++asciiLetters;
        }
    }
    return high >= 2 && high >= asciiLetters;
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// glibc maps the five bytes Windows-1252 leaves undefined to C1 controls; such text is not
// Windows-1252 and goes on to ISO Latin 1.
bool hasUndefinedWindows1252Byte(std::string_view bytes) {
    return bytes.find_first_of(std::string_view("\x81\x8D\x8F\x90\x9D", 5)) !=
           std::string_view::npos;
}

std::optional<std::string> windows1252(std::string_view bytes) {
    if (hasUndefinedWindows1252Byte(bytes)) {
        return std::nullopt;
    }
    return convertToUtf8(bytes, "WINDOWS-1252");
}

// iconv's UTF-8 decoder lets sequences past U+10FFFF through (uchardet may name invalid UTF-8
// "UTF-8"): such a result is no text either.
std::optional<std::string> textOnly(std::optional<std::string> text) {
    if (text && (text->find('\0') != std::string::npos || !isValidUtf8(*text))) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<std::string> trustedCharset(std::string_view bytes) {
    auto charset = detectCharset(bytes);
    if (!charset) {
        return std::nullopt;
    }
    if (isMultiByte(*charset) || (isNonLatinSingleByte(*charset) && readsAsNonLatinScript(bytes))) {
        return charset;
    }
    return std::nullopt;
}

std::optional<std::string> decodeText(std::string_view bytes) {
    using namespace std::string_view_literals;
    // Byte-order marks: the longer UTF-32 little-endian mark shares its start with UTF-16's.
    if (startsWith(bytes, "\xEF\xBB\xBF"sv)) {
        bytes.remove_prefix(3);
    } else if (startsWith(bytes, "\xFF\xFE\0\0"sv)) {
        return textOnly(convertToUtf8(bytes.substr(4), "UTF-32LE"));
    } else if (startsWith(bytes, "\0\0\xFE\xFF"sv)) {
        return textOnly(convertToUtf8(bytes.substr(4), "UTF-32BE"));
    } else if (startsWith(bytes, "\xFF\xFE"sv)) {
        return textOnly(convertToUtf8(bytes.substr(2), "UTF-16LE"));
    } else if (startsWith(bytes, "\xFE\xFF"sv)) {
        return textOnly(convertToUtf8(bytes.substr(2), "UTF-16BE"));
    }
    if (bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    if (auto charset = trustedCharset(bytes)) {
        if (auto text = textOnly(convertToUtf8(bytes, *charset))) {
            return text;
        }
    }
    if (auto text = windows1252(bytes)) {
        return text;
    }
    return convertToUtf8(bytes, "ISO-8859-1");
}

} // namespace vrix
