/*
 * Builds the notice banner as one row: an info icon, a wrapping plain-text label and a close
 * button, with a background painted by the bar itself. The label gets the layout's stretch, so the
 * text wraps in whatever width the icon and button leave. The close button only re-emits its click
 * as closeRequested; hiding the bar or clearing the notice is left to whoever listens.
 */
#include "ui/window/notice_bar.h"

#include "localization/lingua.h"
#include "ui/list/row_painting.h"
#include "ui/widgets/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace vrix {

NoticeBar::NoticeBar(QWidget* parent)
    : QWidget(parent), icon_(new QLabel(this)), text_(new QLabel(this)),
      close_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 9, 16, 9);
    layout->setSpacing(12);
    icon_->setPixmap(tintedSymbolPixmap("info.circle.fill", 16,
                                        palette().color(QPalette::Highlight), devicePixelRatioF()));
    icon_->setAlignment(Qt::AlignTop);
    text_->setWordWrap(true);
    // Plain text, so a notice containing markup characters shows them literally instead of being
    // read as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont callout = font();
    // The notice is drawn slightly smaller than the widget's font: a 13-point font becomes 12.35
    // points.
    callout.setPointSizeF(font().pointSizeF() * 0.95);
    text_->setFont(callout);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    close_->setAutoRaise(true);
    close_->setIcon(symbolIcon("xmark"));
    close_->setIconSize(QSize(12, 12));
    close_->setAccessibleName(Lingua::translate("Chiudi"));
    close_->setToolTip(close_->accessibleName());
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 1);
    layout->addWidget(close_, 0, Qt::AlignVCenter);
    // The Minimum vertical policy lets the bar grow taller as the text wraps onto more lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    connect(close_, &QToolButton::clicked, this, &NoticeBar::closeRequested);
}

void NoticeBar::setText(const QString& text) {
    text_->setText(text);
    text_->setAccessibleName(text);
}

QString NoticeBar::text() const {
    return text_->text();
}

void NoticeBar::setClosable(bool closable) {
    close_->setVisible(closable);
}

// The opaque base colour goes down first, so the 8% highlight tint always lies over the same
// colour. A one-pixel divider at 14% of the text colour then runs along the bottom edge.
void NoticeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.08f);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.fillRect(rect(), tint);
    QColor divider = palette().color(QPalette::WindowText);
    divider.setAlphaF(0.14f);
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider);
}

} // namespace vrix
