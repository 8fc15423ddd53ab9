#pragma once
// The RTF reader on any bytes: styled text fit for the writers, or DocumentError.

#include "fuzz/styled_text_check.h"
#include "platform/documents/document_error.h"
#include "platform/documents/rtf_reader.h"

namespace vrix::fuzz {

inline void fuzzRtf(std::string_view data) {
    try {
        checkStyledText(readRtf(data));
    } catch (const DocumentError&) {
    }
}

} // namespace vrix::fuzz
