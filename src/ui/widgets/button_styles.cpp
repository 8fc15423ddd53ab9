#include "ui/widgets/button_styles.h"

#include "ui/widgets/contrast_style.h"

#include <QPushButton>

namespace vrix {

void styleLargeButton(QPushButton* button, ButtonLook look) {
    const QPalette palette = button->palette();
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::ButtonText);
    const QString css =
        look == ButtonLook::prominent
            ? QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                             " border-radius: 15px; padding: 0 18px; min-height: 30px;"
                             " font-weight: 600; }"
                             "QPushButton:hover { background: %3; }"
                             "QPushButton:pressed { background: %4; }"
                             "QPushButton:disabled { background: %5; color: %6; }")
                  .arg(accent.name(), palette.color(QPalette::HighlightedText).name(),
                       accent.lighter(110).name(), accent.darker(115).name(),
                       QColor(text.red(), text.green(), text.blue(), 30).name(QColor::HexArgb),
                       QColor(text.red(), text.green(), text.blue(), 110).name(QColor::HexArgb))
            : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                             " border-radius: 15px; padding: 0 18px; min-height: 28px; }"
                             "QPushButton:hover { background: %4; }"
                             "QPushButton:pressed { background: %5; }"
                             "QPushButton:disabled { color: %6; }")
                  .arg(palette.color(QPalette::Button).name(), text.name(),
                       QColor(text.red(), text.green(), text.blue(), 45).name(QColor::HexArgb),
                       palette.color(QPalette::Button).lighter(104).name(),
                       palette.color(QPalette::Button).darker(110).name(),
                       QColor(text.red(), text.green(), text.blue(), 110).name(QColor::HexArgb));
    button->setStyleSheet(css);
    button->setCursor(Qt::PointingHandCursor);
}

void markDestructive(QAbstractButton* button) {
    button->setProperty(destructiveProperty, true);
    button->update();
}

} // namespace vrix
