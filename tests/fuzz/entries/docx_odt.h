#pragma once
// The Word and OpenDocument readers (zip package, then XML parts) on any bytes: styled text fit
// for the writers, or DocumentError. Both readers take every input, so one corpus of both kinds
// of package feeds the zip layer twice.

#include "fuzz/styled_text_check.h"
#include "platform/documents/document_error.h"
#include "platform/documents/docx_reader.h"
#include "platform/documents/odt_reader.h"

namespace vrix::fuzz {

inline void fuzzDocxOdt(std::string_view data) {
    try {
        checkStyledText(readDocx(data));
    } catch (const DocumentError&) {
    }
    try {
        checkStyledText(readOdt(data));
    } catch (const DocumentError&) {
    }
}

} // namespace vrix::fuzz
