/*
 * Builds the diagonal brand gradient from the palette's highlight colour at the top left to a
 * fixed indigo at the bottom right, and supplies the version text.
 */
#include "ui/brand.h"
#include <QApplication>
#include <QPalette>

namespace vrix {

QLinearGradient brandGradient(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QApplication::palette().color(QPalette::Highlight));
    gradient.setColorAt(1, QColor(0x4b, 0x3f, 0xc6));
    return gradient;
}

QString appVersionWithBuild() {
    return QStringLiteral("0.1.0");
}

void showAboutPanel(QWidget*) {}

} // namespace vrix
