/*
 * Builds the destination chips and the sentence under them, and passes taps on to the model. Each
 * chip is a checkable button painted by hand. The strip makes one chip per destination, connects
 * its click to chipTapped, and leaves every chip's selection and the sentence to refresh. refresh
 * runs at construction, after each tap and on the model's destinationChanged, so the chips hold no
 * choice of their own.
 */
#include "ui/options/destination_strip.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/widgets/accessible_click.h"
#include "ui/widgets/symbols.h"
#include "ui/widgets/text_roles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vrix {

namespace {
constexpr int chipWidth = 74;
constexpr int chipHeight = 54;
constexpr int chipRadius = 12;
constexpr int chipSymbolSize = 20;
constexpr int detailMaxWidth = 480;
} // namespace

// A screen reader's "Toggle" chooses the destination, as a click does; in place before the
// first chip exists.
Q_COREAPP_STARTUP_FUNCTION(installAccessibleClick)

DestinationChip::DestinationChip(Destination destination, QWidget* parent)
    : QAbstractButton(parent), destination_(destination) {
    // The accessible name is the translated short name, and the accessible description is the same
    // translated detail as the tooltip.
    setText(Lingua::translate(shortName(destination)));
    setIcon(symbolIcon(symbol(destination)));
    const QString detailText = Lingua::translate(detail(destination));
    setToolTip(detailText);
    setAccessibleName(text());
    setAccessibleDescription(detailText);
    QFont font = roleFont(TextRole::caption2);
    font.setWeight(QFont::Medium);
    setFont(font);
    setFixedSize(chipWidth, chipHeight);
    // The chip is checkable so that screen readers report a state. The painted look follows
    // selected_, not the checked state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

void DestinationChip::setSelected(bool selected) {
    // Checked mirrors the model for screen readers; a click toggles it before the model
    // answers, so it is set again every time.
    setChecked(selected);
    // Only a real change of selected_ triggers a repaint.
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize DestinationChip::sizeHint() const {
    return {chipWidth, chipHeight};
}

void DestinationChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QColor fill = pal.color(QPalette::Highlight);
    QColor content = Qt::white;
    // A selected chip is filled with the highlight colour and shows white content. Otherwise the
    // fill is WindowText at 10% alpha (18% while pressed) and the content is WindowText.
    if (!selected_) {
        fill = pal.color(QPalette::WindowText);
        fill.setAlphaF(isDown() ? 0.18 : 0.1);
        content = pal.color(QPalette::WindowText);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), chipRadius, chipRadius);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        QColor ring = pal.color(QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 2));
        // The ring is inset by one point so that its 2-point pen stays inside the chip's rounded
        // edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), chipRadius - 1,
                                chipRadius - 1);
    }

    const QFontMetrics metrics(font());
    const int spacing = 4;
    const int contentHeight = chipSymbolSize + spacing + metrics.height();
    // The symbol, the 4-point gap and one text line are centred together as one block. With a
    // 54-point chip and a 16-point line, the content is 40 points high and top is 7.
    const int top = (height() - contentHeight) / 2;
    const QPixmap symbolImage =
        tintedSymbolIcon(symbol(destination_), content)
            .pixmap(QSize(chipSymbolSize, chipSymbolSize), devicePixelRatioF());
    painter.drawPixmap(QRect((width() - chipSymbolSize) / 2, top, chipSymbolSize, chipSymbolSize),
                       symbolImage);
    painter.setPen(content);
    // The text keeps 2 points clear on each side, so it is elided with an ellipsis beyond 70
    // points.
    const QRect textRect(2, top + chipSymbolSize + spacing, width() - 4, metrics.height());
    painter.drawText(textRect, Qt::AlignCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}

DestinationStrip::DestinationStrip(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* caption = new QLabel(Lingua::translate("Dove va?"), this);
    QFont captionFont = roleFont(TextRole::caption);
    captionFont.setWeight(QFont::DemiBold);
    caption->setFont(captionFont);
    setSecondaryStyle(caption);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (Destination destination : allCases<Destination>()) {
        auto* chip = new DestinationChip(destination, this);
        // The lambda captures its own destination, so each chip reports the destination it was
        // built for.
        connect(chip, &QAbstractButton::clicked, this,
                [this, destination] { chipTapped(destination); });
        chips_.push_back(chip);
        row->addWidget(chip);
    }
    column->addLayout(row);
    column->setAlignment(row, Qt::AlignHCenter);

    detail_ = new QLabel(this);
    detail_->setWordWrap(true);
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail_->setMaximumWidth(detailMaxWidth);
    setTextRole(detail_, TextRole::caption);
    setSecondaryStyle(detail_);
    // Centred, as wide as the strip up to 480 points, wrapping beyond.
    detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Zero-stretch spacers on both sides of the label, with the label at stretch 1, keep it
    // centred while it widens up to its maximum width.
    auto* detailRow = new QHBoxLayout;
    detailRow->addStretch(0);
    detailRow->addWidget(detail_, 1);
    detailRow->addStretch(0);
    column->addLayout(detailRow);

    connect(&model_, &AppModel::destinationChanged, this, &DestinationStrip::refresh);
    refresh();
}

void DestinationStrip::chipTapped(Destination destination) {
    // Tapping the chip that is already chosen clears the destination, and any other chip applies
    // its own. A click has already toggled the chip's checked state, so refresh puts it back to
    // the model's state even when no destinationChanged arrives.
    if (model_.destination() == destination)
        model_.setDestination(std::nullopt);
    else
        model_.applyDestination(destination);
    refresh(); // also when the model refused the change
}

void DestinationStrip::refresh() {
    const std::optional<Destination>& chosen = model_.destination();
    for (DestinationChip* chip : chips_)
        chip->setSelected(chosen == chip->destination());
    // With no destination, the sentence is cleared and hidden so that it takes no room under the
    // chips.
    if (chosen) {
        detail_->setText(Lingua::translate(detail(*chosen)));
        detail_->show();
    } else {
        detail_->clear();
        detail_->hide();
    }
}

} // namespace vrix
