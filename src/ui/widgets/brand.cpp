/*
 * Brand colours, version texts, the application icon and two widgets built from them. The gradient
 * runs from the palette's highlight colour to a fixed indigo. Version and build come from the
 * VRIX_APP_VERSION and VRIX_APP_BUILD macros, reading "1.0" and "1" when these are absent or
 * empty. The icon is assembled once and cached, and BrandLockup sets it beside a BrandWordmark
 * whose fonts, size hint and painting all derive from one size.
 */
#include "ui/widgets/brand.h"

#include "localization/lingua.h"
#include "localization/resource_locator.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace vrix {

namespace {

const char* const iconName = "vrix-converter";

// A macro defined as an empty string counts as not given.
std::optional<QString> definedText(const char* value) {
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return QString::fromUtf8(value);
}

std::optional<QString> buildVersion() {
#ifdef VRIX_APP_VERSION
    return definedText(VRIX_APP_VERSION);
#else
    return std::nullopt;
#endif
}

std::optional<QString> buildNumber() {
#ifdef VRIX_APP_BUILD
    return definedText(VRIX_APP_BUILD);
#else
    return std::nullopt;
#endif
}

} // namespace

QColor brandAccent() {
    return QApplication::palette().color(QPalette::Highlight);
}

QColor brandIndigo() {
    static const QColor indigo(0x4b, 0x3f, 0xc6);
    return indigo;
}

QLinearGradient brandGradient(const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, brandAccent());
    gradient.setColorAt(1, brandIndigo());
    return gradient;
}

QString versionWithBuild(const std::optional<QString>& version,
                         const std::optional<QString>& build) {
    // For example version "0.1.0" with no build reads "0.1.0 (1)", and neither value reads "1.0
    // (1)".
    return version.value_or(QStringLiteral("1.0")) + QStringLiteral(" (") +
           build.value_or(QStringLiteral("1")) + QStringLiteral(")");
}

QString appVersion() {
    return buildVersion().value_or(QStringLiteral("1.0"));
}

QString appVersionWithBuild() {
    return versionWithBuild(buildVersion(), buildNumber());
}

QIcon applicationIcon() {
    // Built on the first call and returned unchanged after that; it is never null on return, since
    // the drawn square is the last resort.
    static QIcon icon;
    if (!icon.isNull())
        return icon;
    const QString name = QString::fromLatin1(iconName);
    // Each size found among the resources adds its file and missing sizes are skipped; the theme
    // is asked only when no size was found.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString relative =
            QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(name);
        if (const auto file = ResourceLocator::application().find(relative))
            icon.addFile(*file, QSize(size, size));
    }
    if (icon.isNull() && QIcon::hasThemeIcon(name))
        icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        // Without resources (a test program): the brand square, drawn.
        QPixmap pixmap(256, 256);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A rounded square inset 16 px in the 256 px canvas, with a white stroked V drawn over it.
        painter.setBrush(brandGradient(QRectF(16, 16, 224, 224)));
        painter.drawRoundedRect(QRectF(16, 16, 224, 224), 50, 50);
        painter.setPen(QPen(Qt::white, 26, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{80, 80}, {128, 180}, {176, 80}}));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

BrandWordmark::BrandWordmark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    // One element for assistive technology, read as the product's name.
    setAccessibleName(Lingua::translate("Vrix Converter"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont BrandWordmark::mainFont() const {
    QFont font = this->font();
    // Pixel sizes are at least 1. For size 20 the main line is 20 px with -0.6 px spacing, and the
    // second is round(8.4) = 8 px with 2.4 px spacing.
    font.setPixelSize(qMax(1, qRound(size_)));
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.03 * size_);
    return font;
}

QFont BrandWordmark::secondFont() const {
    QFont font = this->font();
    font.setPixelSize(qMax(1, qRound(0.42 * size_)));
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.12 * size_);
    return font;
}

QSize BrandWordmark::sizeHint() const {
    const QFontMetricsF first(mainFont());
    const QFontMetricsF second(secondFont());
    const qreal width = qMax(first.horizontalAdvance(Lingua::translate("Vrix")),
                             second.horizontalAdvance(Lingua::translate("CONVERTER")));
    // The width is the wider of the two lines plus 1 px; the height stacks both line heights,
    // matching where paintEvent puts the second baseline.
    return QSizeF(width + 1, first.height() + second.height()).toSize();
}

void BrandWordmark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFont first = mainFont();
    const QFontMetricsF firstMetrics(first);
    painter.setFont(first);
    // A baseline at the ascent puts the top of the first line at y 0.
    painter.drawText(QPointF(0, firstMetrics.ascent()), Lingua::translate("Vrix"));
    const QFont second = secondFont();
    painter.setFont(second);
    painter.setOpacity(0.6);
    painter.drawText(QPointF(0, firstMetrics.height() + QFontMetricsF(second).ascent()),
                     Lingua::translate("CONVERTER"));
}

void BrandWordmark::changeEvent(QEvent* event) {
    // The fonts derive from the widget's font, so a font change alters the size hint and the
    // layout must ask again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

BrandLockup::BrandLockup(qreal iconSize, QWidget* parent) : QWidget(parent) {
    setAccessibleName(Lingua::translate("Vrix Converter"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // For iconSize 40: a 40×40 icon set 10 px apart from a wordmark of size 16.8.
    layout->setSpacing(qRound(0.25 * iconSize));
    auto* icon = new QLabel(this);
    const int edge = qRound(iconSize);
    icon->setFixedSize(edge, edge);
    // The pixmap is made at the widget's pixel ratio when built, then scaled to the label.
    icon->setPixmap(applicationIcon().pixmap(QSize(edge, edge), devicePixelRatioF()));
    icon->setScaledContents(true);
    icon->setAccessibleName(Lingua::translate("Vrix Converter"));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(new BrandWordmark(0.42 * iconSize, this), 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace vrix
