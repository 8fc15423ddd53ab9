#pragma once
// What every reader's styled text must satisfy before the writers lay it out: valid UTF-8,
// runs in order inside the text, and fonts and colours the renderer can use (a font size of 0
// means the document gave none).

#include "fuzz/fuzz_support.h"
#include "platform/text/attributed_string.h"
#include "platform/text/utf8.h"

#include <cmath>

namespace vrix::fuzz {

inline bool usableComponent(double value) {
    return std::isfinite(value) && value >= 0 && value <= 1;
}

// sourceIsText: the reader was given valid UTF-8 (or decodes its input itself), so its text must
// be valid UTF-8 too.
inline void checkStyledText(const AttributedString& text, bool sourceIsText = true) {
    if (sourceIsText && !isValidUtf8(text.string()))
        fuzzFailure("styled text is not valid UTF-8");
    const auto& runs = text.runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].start >= text.length() && !(text.empty() && runs[i].start == 0))
            fuzzFailure("a run starts past the end of the text");
        if (i > 0 && runs[i].start <= runs[i - 1].start)
            fuzzFailure("runs out of order");
        const TextAttributes& attributes = runs[i].attributes;
        if (attributes.font &&
            (!std::isfinite(attributes.font->size) || attributes.font->size < 0))
            fuzzFailure("a font size the renderer cannot use");
        if (const auto& colour = attributes.foreground)
            if (!usableComponent(colour->red) || !usableComponent(colour->green) ||
                !usableComponent(colour->blue) || !usableComponent(colour->alpha))
                fuzzFailure("a colour component outside 0...1");
        if (const auto& style = attributes.paragraphStyle) {
            bool finite =
                std::isfinite(style->lineSpacing) && std::isfinite(style->paragraphSpacingBefore) &&
                std::isfinite(style->paragraphSpacing) && std::isfinite(style->headIndent) &&
                std::isfinite(style->firstLineHeadIndent) && std::isfinite(style->tailIndent);
            for (const TabStop& stop : style->tabStops)
                finite = finite && std::isfinite(stop.location);
            if (!finite)
                fuzzFailure("a paragraph measure that is not a number");
        }
    }
}

} // namespace vrix::fuzz
