#pragma once
// Plain text files read through the engine (byte-order marks, detection, code pages) on any
// bytes: valid UTF-8 or ConversionError, and text that is already UTF-8 comes back unchanged.

#include "engine/conversion_error.h"
#include "engine/documents.h"
#include "fuzz/fuzz_support.h"
#include "platform/text/utf8.h"

namespace vrix::fuzz {

inline void fuzzPlainText(std::string_view data) {
    const std::filesystem::path source = writeScratch(data, "input.txt");
    std::string text;
    try {
        text = readPlainText(source);
    } catch (const ConversionError&) {
        if (isValidUtf8(data) && data.find('\0') == std::string_view::npos)
            fuzzFailure("valid UTF-8 text refused");
        return;
    }
    if (!isValidUtf8(text))
        fuzzFailure("decoded text is not valid UTF-8");
    if (isValidUtf8(data) && !data.starts_with("\xEF\xBB\xBF") && text != data)
        fuzzFailure("valid UTF-8 text changed while decoding");
}

} // namespace vrix::fuzz
