/*
 * Converts text in numbered code pages to UTF-8 through iconv. converter opens one converter per
 * code page on first use and caches it; pages iconv cannot open share the 1252 converter. decode
 * copies the leading ASCII run unchanged and passes the rest through iconv in 1024-byte output
 * chunks, marking each byte it cannot convert. The destructor closes each distinct converter once.
 * codepageOfCharset is a fixed table from charset numbers to code pages.
 */
#include "platform/documents/codepage_decoder.h"

#include <cerrno>
#include <iconv.h>
#include <set>

namespace vrix {

namespace {

iconv_t invalidConverter() {
    return reinterpret_cast<iconv_t>(-1);
}

// Pages not listed are named "CP" plus the number, so 1252 becomes "CP1252".
std::string iconvName(int codepage) {
    switch (codepage) {
    case 10000:
        return "MACINTOSH";
    case 65001:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(codepage);
    }
}

} // namespace

CodepageDecoder::~CodepageDecoder() {
    // Unknown code pages share the Windows-1252 converter: close each converter once.
    std::set<void*> closed;
    for (auto& [page, cd] : converters_) {
        if (cd != invalidConverter() && closed.insert(cd).second) {
            iconv_close(static_cast<iconv_t>(cd));
        }
    }
}

// A page is cached even when it falls back or fails, so iconv_open is tried once per page. If 1252
// itself cannot open, the failure value is cached and decode marks the bytes instead.
void* CodepageDecoder::converter(int codepage) {
    auto found = converters_.find(codepage);
    if (found != converters_.end()) {
        return found->second;
    }
    iconv_t cd = iconv_open("UTF-8", iconvName(codepage).c_str());
    if (cd == invalidConverter() && codepage != 1252) {
        cd = static_cast<iconv_t>(converter(1252));
    }
    converters_[codepage] = cd;
    return cd;
}

void CodepageDecoder::decode(std::string_view bytes, int codepage, std::string& out) {
    // Plain ASCII is the same in every code page we meet.
    size_t ascii = 0;
    // Only the leading run is copied directly; ASCII bytes after the first high byte go through
    // iconv.
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
        ++ascii;
    }
    out.append(bytes.substr(0, ascii));
    bytes.remove_prefix(ascii);
    if (bytes.empty()) {
        return;
    }
    auto cd = static_cast<iconv_t>(converter(codepage));
    if (cd == invalidConverter()) {
        out.append("\xEF\xBF\xBD");
        return;
    }
    // Resets any shift state a previous call left in the shared converter.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the buffer filled: its bytes were already appended, and the loop
        // continues with a fresh buffer.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // An undefined or incomplete sequence: mark it and go on after its first byte.
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// Charset numbers not in the table give 0.
int CodepageDecoder::codepageOfCharset(int charset) {
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return 0;
    }
}

} // namespace vrix
