/*
 * A one-line label that paints its own text and cuts the end to the current width. sizeHint asks
 * for the whole text, minimumSizeHint allows zero width, and the fixed vertical policy keeps it
 * one line tall.
 */
#include "ui/widgets/elided_label.h"

#include "ui/widgets/user_text.h"

#include <QPainter>

namespace vrix {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    // Unchanged text skips the tooltip, geometry and repaint work.
    if (text == text_)
        return;
    text_ = text;
    // The tooltip and the accessible name take the full text, because the painted text may be cut.
    setToolTip(literalToolTip(text));
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QFontMetrics(font()).height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An invalid colour (the default) falls back to WindowText.
    painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    // The text is elided again at every paint, so a resize needs no extra state.
    painter.drawText(rect(), alignment_, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

} // namespace vrix
