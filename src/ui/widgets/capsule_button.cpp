/*
 * Gives a push button a capsule shape through a style sheet that names palette roles rather than
 * fixed colours, so its colours follow palette changes without being rebuilt.
 */
#include "ui/widgets/capsule_button.h"

#include <QPushButton>

namespace vrix {

void makeCapsule(QPushButton* button, CapsuleStyle style, bool large) {
    // The radius is half the height, which fully rounds the ends. Large gives height 30, radius
    // 15, side padding 18 and min-height 28; small gives 24, 12, 14 and 22.
    const int height = large ? 30 : 24;
    const QString shape = QStringLiteral("border-radius: %1px; padding: 0 %2px; min-height: %3px;")
                              .arg(height / 2)
                              .arg(large ? 18 : 14)
                              .arg(height - 2);
    // A pressed prominent button falls to palette(dark), a bordered one to palette(midlight).
    if (style == CapsuleStyle::prominent)
        button->setStyleSheet(
            QStringLiteral("QPushButton { %1 border: 1px solid palette(highlight); "
                           "background: palette(highlight); color: palette(highlighted-text); } "
                           "QPushButton:pressed { background: palette(dark); }")
                .arg(shape));
    else
        button->setStyleSheet(
            QStringLiteral("QPushButton { %1 border: 1px solid palette(mid); "
                           "background: palette(button); } "
                           "QPushButton:pressed { background: palette(midlight); }")
                .arg(shape));
}

} // namespace vrix
