/*
 * A QLabel that paints its own text, dropping the middle to fit the contents rectangle. The
 * Ignored horizontal policy lets layouts give it any width.
 */
#include "ui/widgets/middle_elided_label.h"

#include <QPainter>

namespace vrix {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Paths and names: never read as markup.
    setTextFormat(Qt::PlainText);
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // The minimum width is four ellipsis widths, enough to show a trace of each end.
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 4, metrics.height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    // TextSingleLine keeps a text with line breaks on one line.
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace vrix
