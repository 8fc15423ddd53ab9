#pragma once
// Plain text decoding (byte-order marks, detection, code pages) on any bytes: valid UTF-8 or
// nothing, never a crash.

#include "fuzz/fuzz_support.h"
#include "platform/documents/text_encoding.h"

namespace vrix::fuzz {

inline void fuzzPlainText(std::string_view data) {
    if (const std::optional<std::string> text = decodeText(data))
        if (!isValidUtf8(*text))
            fuzzFailure("decoded text is not valid UTF-8");
    if (isValidUtf8(data) && data.find('\0') == std::string_view::npos &&
        !data.starts_with("\xEF\xBB\xBF")) {
        // Valid UTF-8 is taken as it is: nothing may be lost or altered on the way.
        const std::optional<std::string> text = decodeText(data);
        if (!text || *text != data)
            fuzzFailure("valid UTF-8 text changed while decoding");
    }
}

} // namespace vrix::fuzz
