#include "platform/documents/xml_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vrix {

void appendXmlEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // XML has no way to carry the other C0 controls, not even as references: a NUL in
            // a font name would make the whole package unreadable.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                break;
            }
            out.push_back(c);
        }
    }
}

std::string hexColorText(double red, double green, double blue, bool withHash) {
    auto byte = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%02X%02X%02X", withHash ? "#" : "", byte(red),
                  byte(green), byte(blue));
    return buffer;
}

} // namespace vrix
