/*
 * Derives a small type scale from the application font and sets text colours on widgets through
 * their palettes. roleFont measures the application font's size in pixels once and offsets every
 * role from it, and the colour helpers copy the widget's palette, change it and set it back.
 */
#include "ui/widgets/text_roles.h"

#include <QApplication>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

namespace vrix {

QFont roleFont(TextRole role) {
    QFont font = QApplication::font();
    // QFontInfo resolves a font given in points to the pixels actually used, so the offsets below
    // work in pixels whichever unit the application font was set in.
    const int body = QFontInfo(font).pixelSize();
    auto sized = [&font](int pixels, QFont::Weight weight = QFont::Normal) {
        // Sizes are floored at 9 pixels: with a 11-pixel body, caption2 would be 8 and becomes 9.
        font.setPixelSize(std::max(pixels, 9));
        font.setWeight(weight);
        return font;
    };
    switch (role) {
    case TextRole::title2:
        return sized(body + 4);
    case TextRole::title3:
        return sized(body + 2);
    case TextRole::headline:
        return sized(body, QFont::Bold);
    case TextRole::body:
        return sized(body);
    case TextRole::callout:
        return sized(body - 1);
    case TextRole::caption:
        return sized(body - 2);
    case TextRole::caption2:
        return sized(body - 3);
    }
    // Reached only for a value outside the enumeration; it returns the application font unchanged.
    return font;
}

void setTextRole(QWidget* widget, TextRole role) {
    widget->setFont(roleFont(role));
}

QColor secondaryTextColor(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // Both roles are set: labels draw with WindowText, while editable and item-view widgets draw
    // with Text.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void setSecondaryStyle(QWidget* widget) {
    setTextColor(widget, secondaryTextColor(widget->palette()));
}

} // namespace vrix
