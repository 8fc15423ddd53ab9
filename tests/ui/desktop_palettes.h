#pragma once
// The desktop palettes the interface tests draw on: a dark one of the kind a GTK dark theme
// hands to Qt programs, and a light one.
#include <QColor>
#include <QPalette>

namespace vrix::testing {

inline QPalette darkDesktopPalette() {
    QPalette palette(QColor(0x30, 0x30, 0x30), QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::WindowText, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Text, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::ButtonText, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

inline QPalette lightDesktopPalette() {
    QPalette palette(QColor(0xf6, 0xf5, 0xf4), QColor(0xfa, 0xfa, 0xfa));
    palette.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::ButtonText, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Base, QColor(0xff, 0xff, 0xff));
    return palette;
}

} // namespace vrix::testing
