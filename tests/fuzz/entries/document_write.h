#pragma once
// Whatever the RTF reader makes of any bytes can be written as TXT, RTF, DOCX and HTML, and the
// written RTF, DOCX and HTML read back with the same characters: a document that was read is
// never lost on the way out.

#include "engine/conversion_error.h"
#include "engine/documents.h"
#include "fuzz/fuzz_support.h"
#include "platform/documents/document_error.h"
#include "platform/documents/docx_reader.h"
#include "platform/documents/html_reader.h"
#include "platform/documents/rtf_reader.h"
#include "platform/text/utf8.h"

#include <algorithm>

namespace vrix::fuzz {

// The text without white space and control characters: the writers may turn tabs, line
// separators (U+2028) and line feeds into their own forms, and HTML has no control characters
// or noncharacters (an HTML parser shows one as U+FFFD).
inline std::string visibleCharacters(std::string_view text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const char32_t c = utf8Decode(text, i, &length);
        length = std::max<std::size_t>(length, 1);
        const bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
        const bool dropped = c <= 0x20 || c == 0x7F || c == 0xFFFD || c == 0x2028 || nonCharacter;
        if (!dropped)
            kept.append(text.substr(i, length));
        i += length;
    }
    return kept;
}

inline void fuzzDocumentWrite(std::string_view data) {
    AttributedString text;
    try {
        text = readRtf(data);
    } catch (const DocumentError&) {
        return;
    }
    std::string written[4];
    const OutputFormat formats[] = {OutputFormat::txt, OutputFormat::rtf, OutputFormat::docx,
                                    OutputFormat::html};
    for (int i = 0; i < 4; ++i) {
        try {
            written[i] = documentData(text, formats[i]);
        } catch (const ConversionError&) {
            fuzzFailure("a document that was read cannot be written");
        }
    }
    const std::string expected = visibleCharacters(text.string());
    try {
        if (visibleCharacters(readRtf(written[1]).string()) != expected)
            fuzzFailure("the written RTF reads back with other characters");
        if (visibleCharacters(readDocx(written[2]).string()) != expected)
            fuzzFailure("the written DOCX reads back with other characters");
        if (visibleCharacters(readHtml(written[3], "utf-8").string()) != expected)
            fuzzFailure("the written HTML reads back with other characters");
    } catch (const DocumentError&) {
        fuzzFailure("a written document cannot be read back");
    }
}

} // namespace vrix::fuzz
