/*
 * Builds the area shown for an empty list: a column of the brand lockup, a two-part title, a
 * subtitle, the choose and photos buttons, an open-shortcut hint, a destination strip and format
 * chips, inside a dashed rounded frame. setTargeted animates an emphasis value between 0 and 1
 * over 150 ms; every step scales the lockup and repaints the frame, whose fill and border move
 * towards the highlight colour. fitToHeight runs on every resize and shrinks margins and spacing
 * on short windows.
 */
#include "ui/window/drop_zone.h"

#include "localization/lingua.h"
#include "ui/list/row_painting.h"
#include "ui/options/destination_strip.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/button_styles.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vrix {

namespace {

constexpr int lockupIconSize = 72;
// At full emphasis the lockup is drawn at 106 % of its size.
constexpr qreal targetedScale = 1.06;

QColor mix(const QColor& from, const QColor& to, qreal t) {
    // Linear blend of each channel, alpha included: t = 0 gives from, t = 1 gives to; at t = 0.5,
    // alphas of 0.18 and 1.0 give 0.59.
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// "Trascina qui " and then "i tuoi file" painted with the brand gradient, as one line.
class DropTitle : public QWidget {
public:
    explicit DropTitle(QWidget* parent) : QWidget(parent) {
        first_ = Lingua::translate("Trascina qui ");
        second_ = Lingua::translate("i tuoi file");
        // Keeps a space between the parts even when a translation drops the trailing one, since
        // the two are measured and drawn as separate runs.
        if (!first_.endsWith(QLatin1Char(' ')))
            first_ += QLatin1Char(' ');
        QFont title = font();
        title.setPixelSize(30);
        title.setBold(true);
        // A negative spacing of 0.9 pixels draws the letters closer together.
        title.setLetterSpacing(QFont::AbsoluteSpacing, -0.9);
        setFont(title);
        setAccessibleName(first_ + second_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The hint is the measured width of the whole line plus 4 pixels of slack, at the font's
        // height.
        return {metrics.horizontalAdvance(first_ + second_) + 4, metrics.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(font());
        const int total = metrics.horizontalAdvance(first_ + second_);
        const int firstWidth = metrics.horizontalAdvance(first_);
        // The line is centred horizontally; the baseline puts the font's full height in the middle
        // of the widget.
        const int left = (width() - total) / 2;
        const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPoint(left, baseline), first_);
        // The gradient gets only the second part's span, so it runs across "i tuoi file" alone.
        const QRectF second(left + firstWidth, 0, total - firstWidth, height());
        // Text is drawn with the pen, so the gradient goes into the pen's brush.
        painter.setPen(QPen(QBrush(brandGradient(second)), 1));
        painter.drawText(QPointF(second.left(), baseline), second_);
    }

private:
    QString first_;
    QString second_;
};

// A format name on a capsule.
class Chip : public QWidget {
public:
    Chip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        QFont chipFont = font();
        // Chips use 82 % of the point size, semi-bold.
        chipFont.setPointSizeF(chipFont.pointSizeF() * 0.82);
        chipFont.setWeight(QFont::DemiBold);
        setFont(chipFont);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // 8 pixels of padding on each side horizontally and 4 above and below.
        return {metrics.horizontalAdvance(text_) + 16, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = palette().color(QPalette::WindowText);
        QColor fill = ink;
        // The capsule is 7 % of the text colour and the label 60 %, so both follow a light or dark
        // palette.
        fill.setAlphaF(0.07f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF capsule = QRectF(rect());
        // A radius of half the height gives fully round ends.
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        ink.setAlphaF(0.6f);
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

} // namespace

// Paints the brand lockup, enlarged while a drag hovers. The lockup itself is a hidden child,
// rendered into this widget, so scaling never moves the widgets around it (and it never
// becomes a window of its own).
class LockupHolder : public QWidget {
public:
    explicit LockupHolder(QWidget* parent)
        : QWidget(parent), lockup_(new BrandLockup(lockupIconSize, this)) {
        // Hidden and sized to its hint, so render below draws it at its natural size and it never
        // shows as a window.
        lockup_->hide();
        lockup_->resize(lockup_->sizeHint());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Vrix Converter"));
    }
    void setScale(qreal scale) {
        scale_ = scale;
        update();
    }
    QSize sizeHint() const override { return lockup_->sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The scale is folded into the pixel ratio so the enlarged drawing stays sharp: a ratio of
        // 2 at scale 1.06 gives 2.12, and a 200×100 lockup becomes a 424×212 pixmap.
        const qreal ratio = devicePixelRatioF() * scale_;
        const QSize size = lockup_->size();
        QPixmap picture(size * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        lockup_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF shown = QSizeF(size) * scale_;
        // The scaled picture is centred on the holder, whose size hint stays the unscaled size, so
        // the layout around it does not move.
        painter.drawPixmap(
            QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
            picture, QRectF(QPointF(0, 0), QSizeF(picture.size())));
    }

private:
    BrandLockup* lockup_;
    qreal scale_ = 1.0;
};

DropZoneView::DropZoneView(AppModel& model, const QStringList& chips, QWidget* parent)
    : QWidget(parent), lockup_(new LockupHolder(this)), content_(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    // Starting margins; fitToHeight replaces these on every resize.
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addWidget(content_);

    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(18);
    // Stretches at the top and the bottom centre the column vertically.
    stack->addStretch(1);
    stack->addWidget(lockup_, 0, Qt::AlignHCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->setContentsMargins(0, 8, 0, 0);
    titles->addWidget(new DropTitle(content_), 0, Qt::AlignHCenter);
    auto* subtitle = new QLabel(
        Lingua::translate("Immagini, documenti e PDF. Anche cartelle intere."), content_);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    QPalette secondary = subtitle->palette();
    secondary.setColor(QPalette::WindowText, RowColors(palette(), false).secondary);
    subtitle->setPalette(secondary);
    titles->addWidget(subtitle);
    stack->addLayout(titles);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* choose = new QPushButton(Lingua::translate("Scegli file…"), content_);
    choose->setAccessibleName(choose->text());
    styleLargeButton(choose, ButtonLook::prominent);
    auto* photos = new QPushButton(Lingua::translate("Dalle Foto…"), content_);
    photos->setAccessibleName(photos->text());
    styleLargeButton(photos, ButtonLook::bordered);
    buttons->addWidget(choose);
    buttons->addWidget(photos);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // The buttons only forward their clicks as the view's own signals.
    connect(choose, &QPushButton::clicked, this, &DropZoneView::chooseRequested);
    connect(photos, &QPushButton::clicked, this, &DropZoneView::photosRequested);

    // The shortcut in the platform's own notation (Ctrl+O here), not a Mac glyph.
    const QString openShortcut =
        QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText);
    auto* hint = new QLabel(
        Lingua::translate("oppure premi {0}").replace(QStringLiteral("{0}"), openShortcut),
        content_);
    QFont caption = hint->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.88);
    hint->setFont(caption);
    QPalette tertiary = hint->palette();
    QColor faint = palette().color(QPalette::WindowText);
    // The hint uses 42 % of the text colour, fainter than the subtitle.
    faint.setAlphaF(0.42f);
    tertiary.setColor(QPalette::WindowText, faint);
    hint->setPalette(tertiary);
    hint->setAlignment(Qt::AlignCenter);
    stack->addWidget(hint);

    auto* strip = new DestinationStrip(model, content_);
    auto* stripBox = new QVBoxLayout;
    stripBox->setContentsMargins(0, 4, 0, 0);
    stripBox->addWidget(strip, 0, Qt::AlignHCenter);
    stack->addLayout(stripBox);

    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(0, 6, 0, 0);
    chipRow->setSpacing(6);
    chipRow->addStretch(1);
    // One chip per entry and none for an empty list; the stretches on both sides keep the row
    // centred.
    for (const QString& entry : chips)
        chipRow->addWidget(new Chip(entry, content_));
    chipRow->addStretch(1);
    stack->addLayout(chipRow);
    stack->addStretch(1);

    animation_.setDuration(150);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    // Each step stores emphasis_ (0 to 1), which drives both the lockup's scale and the frame
    // colours in paintEvent.
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        emphasis_ = value.toReal();
        lockup_->setScale(1.0 + (targetedScale - 1.0) * emphasis_);
        update();
    });
}

void DropZoneView::setTargeted(bool targeted) {
    // A repeated call with the same state does nothing, so repeated calls during one drag do not
    // restart the animation.
    if (targeted == targeted_)
        return;
    targeted_ = targeted;
    animation_.stop();
    // Starting from the current emphasis lets a reversal halfway continue from where it is instead
    // of jumping.
    animation_.setStartValue(emphasis_);
    animation_.setEndValue(targeted ? 1.0 : 0.0);
    animation_.start();
}

void DropZoneView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Margins depend on the height, so they are recomputed at each resize.
    fitToHeight();
}

// The generous padding and spacing give way first when the window is short, so the content
// is never cut.
void DropZoneView::fitToHeight() {
    auto* stack = static_cast<QVBoxLayout*>(content_->layout());
    auto* outer = static_cast<QVBoxLayout*>(layout());
    const int available = height();
    // At a height of 480 the column uses 20-pixel margins and 12 spacing; at 400 the outer margins
    // drop to 8, the column's to 10 and its spacing to 8.
    const bool tight = available < 520;
    const bool veryTight = available < 440;
    outer->setContentsMargins(20, veryTight ? 8 : 20, 20, veryTight ? 8 : 20);
    stack->setContentsMargins(40, veryTight ? 10 : (tight ? 20 : 40), 40,
                              veryTight ? 10 : (tight ? 20 : 40));
    stack->setSpacing(veryTight ? 8 : (tight ? 12 : 18));
}

void DropZoneView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor idleBorder = palette().color(QPalette::WindowText);
    // The idle border is 18 % of the text colour.
    idleBorder.setAlphaF(0.3f * 0.6f);
    QColor fill = accent;
    // The fill is invisible at rest and reaches 5 % of the highlight colour at full emphasis.
    fill.setAlphaF(static_cast<float>(0.05 * emphasis_));
    // The frame follows content_'s geometry, inset by one pixel so the 2-pixel pen, centred on the
    // edge, stays inside it.
    const QRectF frame = QRectF(content_->geometry()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 22, 22);
    // The border blends from the idle colour to the highlight colour as emphasis rises.
    QPen dashes(mix(idleBorder, accent, emphasis_), 2);
    dashes.setDashPattern({4, 3}); // 8 and 6 points at a 2-point width
    painter.setPen(dashes);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 22, 22);
}

} // namespace vrix
