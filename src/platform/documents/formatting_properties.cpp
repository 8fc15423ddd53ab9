/*
 * Turns the optional, level-by-level formatting of a style hierarchy into the concrete styles the
 * text builder takes. over() copies onto this level each field the level above states and leaves
 * the rest to inherit, so callers lay levels from the bottom up. characterStyle() and
 * paragraphStyle() then fill whatever is still unset with fixed defaults.
 */
#include "platform/documents/formatting_properties.h"

#include "platform/documents/heading_style.h"

#include <algorithm>

namespace vrix {

namespace {

// Every one of the fields that the level above states replaces the one beneath.
template <class Properties, class... Fields>
void overlay(Properties& beneath, const Properties& above, Fields Properties::*... fields) {
    ((above.*fields ? void(beneath.*fields = above.*fields) : void()), ...);
}

} // namespace

void RunProperties::over(const RunProperties& o) {
    // A size stated above drops any percentage inherited from beneath. If the level above also
    // states sizePercent, overlay sets it again afterwards, so it then scales the new size.
    if (o.size)
        sizePercent.reset();
    overlay(*this, o, &RunProperties::family, &RunProperties::size, &RunProperties::sizePercent,
            &RunProperties::bold, &RunProperties::italic, &RunProperties::hidden,
            &RunProperties::underline, &RunProperties::strikethrough, &RunProperties::color);
}

CharacterStyle RunProperties::characterStyle(int headingLevel) const {
    CharacterStyle style;
    style.family = family.value_or("");
    style.size = size.value_or(0);
    // The percentage is a plain factor and applies only to a known size: size 10 with sizePercent
    // 1.5 gives 15, while with no size it stays 0.
    if (sizePercent && style.size > 0)
        style.size *= *sizePercent;
    style.bold = bold.value_or(false);
    style.italic = italic.value_or(false);
    style.hidden = hidden.value_or(false);
    style.underline = underline.value_or(LineStyle::none);
    style.strikethrough = strikethrough.value_or(LineStyle::none);
    // An unset outer optional (inherit) and a set but empty one (automatic colour) both end as no
    // colour here.
    style.color = color.value_or(std::nullopt);
    // With baseSize 0, applyDefaultHeadingLook only makes the text bold and leaves the size as it
    // is.
    if (headingLevel > 0 && !size && !bold)
        applyDefaultHeadingLook(style, headingLevel, 0);
    return style;
}

void ParagraphProperties::over(const ParagraphProperties& o) {
    overlay(*this, o, &ParagraphProperties::alignment, &ParagraphProperties::left,
            &ParagraphProperties::right, &ParagraphProperties::firstLine,
            &ParagraphProperties::before, &ParagraphProperties::after, &ParagraphProperties::line);
}

ParagraphStyle ParagraphProperties::paragraphStyle() const {
    ParagraphStyle style;
    style.alignment = alignment.value_or(TextAlignment::left);
    style.headIndent = std::max(0.0, left.value_or(0));
    // The first-line indent is relative to the left indent: left 36 with firstLine -18 gives 18,
    // and left 10 with -18 is clamped to 0.
    style.firstLineHeadIndent = std::max(0.0, style.headIndent + firstLine.value_or(0));
    style.tailIndent = std::max(0.0, right.value_or(0));
    style.paragraphSpacingBefore = std::max(0.0, before.value_or(0));
    style.paragraphSpacing = std::max(0.0, after.value_or(0));
    style.lineSpacing = line.value_or(0);
    return style;
}

} // namespace vrix
