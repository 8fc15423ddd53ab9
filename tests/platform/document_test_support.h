#pragma once
// Small builders for document fixtures made inside the tests: zip packages and attribute
// checks over styled text.

#include "platform/text/attributed_string.h"

#include <cerrno>
#include <iconv.h>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace vrix::testing {

// A zip package with the given parts (deflated, or stored with the given method).
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& parts,
                           zip_int32_t method = ZIP_CM_DEFLATE) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, data] : parts) {
        zip_source_t* part = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0);
    }
    zip_close(archive);
    zip_stat_t stat;
    zip_source_stat(buffer, &stat);
    zip_source_open(buffer);
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// UTF-8 text in the named charset (an iconv name), for encoding fixtures.
inline std::string encodeAs(const std::string& utf8, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        return {};
    out.resize(out.size() - outLeft);
    return out;
}

// The text of every run whose attributes satisfy the predicate, joined.
template <typename Predicate>
std::string textWhere(const AttributedString& text, Predicate predicate) {
    std::string out;
    for (size_t i = 0; i < text.runs().size(); ++i) {
        if (predicate(text.runs()[i].attributes)) {
            const TextRange range = text.runRange(i);
            out += text.string().substr(range.location, range.length);
        }
    }
    return out;
}

inline bool isBold(const TextAttributes& a) {
    return a.font && a.font->bold;
}
inline bool isItalic(const TextAttributes& a) {
    return a.font && a.font->italic;
}
inline bool isRed(const TextAttributes& a) {
    return a.foreground && a.foreground->red > 0.9 && a.foreground->green < 0.1 &&
           a.foreground->blue < 0.1;
}

} // namespace vrix::testing
