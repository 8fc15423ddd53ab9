#pragma once
// The web archive reader (binary or XML property list, then the HTML reader) on any bytes:
// styled text fit for the writers, or DocumentError.

#include "fuzz/styled_text_check.h"
#include "platform/documents/document_error.h"
#include "platform/documents/webarchive_reader.h"

namespace vrix::fuzz {

inline void fuzzWebArchive(std::string_view data) {
    try {
        checkStyledText(readWebArchive(data));
    } catch (const DocumentError&) {
    }
}

} // namespace vrix::fuzz
