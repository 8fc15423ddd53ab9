/*
 * Plain text from styled text: characters are copied as they are, and each lineSeparator becomes
 * one newline.
 */
#include "platform/documents/document_writers.h"
#include "platform/documents/styled_text_builder.h"

namespace vrix {

std::string writeText(const AttributedString& text) {
    const std::string& s = text.string();
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // A partial separator at the very end fails to match and is copied as is.
        if (s.compare(i, lineSeparator.size(), lineSeparator) == 0) {
            out.push_back('\n');
            i += lineSeparator.size();
        } else {
            out.push_back(s[i++]);
        }
    }
    return out;
}

} // namespace vrix
