#pragma once
// The look a heading gets when its document names it a heading but gives it no size or weight.

#include "platform/documents/styled_text_builder.h"

namespace vrix {

// level 1..6; the size is relative to the document font, resolved by the engine later.
inline void applyDefaultHeadingLook(CharacterStyle& style, int level, double baseSize) {
    static constexpr double scales[] = {1.9, 1.5, 1.3, 1.15, 1.05, 1.0};
    if (level < 1 || level > 6) {
        return;
    }
    style.bold = true;
    if (style.size <= 0 && baseSize > 0) {
        style.size = baseSize * scales[level - 1];
    }
}

} // namespace vrix
