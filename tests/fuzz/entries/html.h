#pragma once
// The HTML reader on any bytes, with the encoding detected or named by a container: styled
// text fit for the writers. The reader has no failure of its own.

#include "fuzz/styled_text_check.h"
#include "platform/documents/document_error.h"
#include "platform/documents/html_reader.h"

namespace vrix::fuzz {

inline void fuzzHtml(std::string_view data) {
    // The first byte picks the charset a web archive might declare.
    static const std::string names[] = {"",       "",          "utf-8",          "windows-1252",
                                        "utf-16", "shift_jis", "no-such-charset"};
    std::string name;
    if (!data.empty()) {
        name = names[static_cast<unsigned char>(data.front()) % std::size(names)];
        data.remove_prefix(1);
    }
    try {
        checkStyledText(readHtml(data, name));
    } catch (const DocumentError&) {
    }
}

} // namespace vrix::fuzz
