/*
 * Works out the colours of a row's texts and status marks from the palette and the selection, and
 * paints the row's small graphics: one-colour symbols and icons, a twelve-spoke spinner and
 * rounded thumbnails. Tinted icons and thumbnails are drawn once at device pixels and kept in
 * QPixmapCache under a key built from the inputs that change them, so repainting a long list
 * reuses them. tintedSymbolPixmap draws through paintSymbol into its own pixmap, so it shares that
 * cache with the rows.
 */
#include "ui/list/row_painting.h"

#include "ui/widgets/symbols.h"

#include <QPainter>
#include <QPixmapCache>
#include <cmath>

namespace vrix {

namespace {

// The colour is taken by value, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A base colour below mid lightness (under 128 on Qt's 0–255 scale) counts as a dark theme; it
// picks which of the two sets of status colours is used.
bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128;
}

} // namespace

// A selected row returns early. The accent is first read from Highlight and then replaced by the
// text colour, so no mark on a selected row is drawn in the highlight colour.
RowColors::RowColors(const QPalette& palette, bool selected) {
    const bool dark = isDark(palette);
    accent = palette.color(QPalette::Highlight);
    if (selected) {
        // On the selection colour every mark takes the selected text's colour.
        text = palette.color(QPalette::HighlightedText);
        secondary = withAlpha(text, 0.8);
        fill = withAlpha(text, 0.2);
        orange = green = red = text;
        accent = text;
        return;
    }
    text = palette.color(QPalette::Text);
    // An unselected row draws its secondary text at 60% of the text colour and its faint fill at
    // 8%. The status colours are fixed, with one set for each theme.
    secondary = withAlpha(text, 0.6);
    fill = withAlpha(text, 0.08);
    orange = dark ? QColor(255, 159, 10) : QColor(201, 110, 0);
    green = dark ? QColor(48, 209, 88) : QColor(30, 140, 60);
    red = dark ? QColor(255, 69, 58) : QColor(205, 30, 30);
}

void paintTintedIcon(QPainter* painter, const QIcon& icon, const QString& key, const QRect& rect,
                     const QColor& color) {
    if (rect.isEmpty())
        return;
    // The ratio falls back to 1 when the painter has no device. The pixmap is sized in device
    // pixels, so at ratio 2 a 16×16 rect gives a 32×32 pixmap.
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // The key holds the icon's name, the rect's width, the colour with its alpha, and the ratio.
    // The height is not part of the key.
    const QString cacheKey = QStringLiteral("vrix-icon:%1:%2:%3:%4")
                                 .arg(key)
                                 .arg(rect.width())
                                 .arg(color.rgba())
                                 .arg(ratio);
    QPixmap tinted;
    if (!QPixmapCache::find(cacheKey, &tinted)) {
        const QSize pixels = rect.size() * ratio;
        const QPixmap source = icon.pixmap(pixels);
        tinted = QPixmap(pixels);
        tinted.fill(Qt::transparent);
        QPainter tint(&tinted);
        tint.drawPixmap(QRect(QPoint(0, 0), pixels), source);
        // SourceIn keeps the icon's alpha and replaces its colour. Every covered pixel takes
        // color, weighted by the icon's coverage, and transparent pixels stay transparent.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), color);
        tint.end();
        // Setting the ratio makes drawPixmap place the pixmap at the rect's size in points rather
        // than in device pixels.
        tinted.setDevicePixelRatio(ratio);
        QPixmapCache::insert(cacheKey, tinted);
    }
    painter->drawPixmap(rect.topLeft(), tinted);
}

void paintSymbol(QPainter* painter, const char* symbol, const QRect& rect, const QColor& color) {
    paintTintedIcon(painter, symbolIcon(symbol), QLatin1String(symbol), rect, color);
}

QPixmap tintedSymbolPixmap(const char* symbol, int side, const QColor& color, qreal ratio) {
    // The ratio is set before painting. paintSymbol's device lookup therefore finds the same
    // ratio, and its cache key matches the one the rows use.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintSymbol(&painter, symbol, QRect(0, 0, side, side), color);
    painter.end();
    return pixmap;
}

void paintSpinner(QPainter* painter, const QRect& rect, const QColor& color, int phase) {
    constexpr int spokes = 12;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(QRectF(rect).center());
    const qreal outer = rect.width() / 2.0;
    for (int i = 0; i < spokes; ++i) {
        // age counts how many steps spoke i lies past phase, kept in 0–11 even when i − phase is
        // negative. With phase 3, spoke 3 has age 0 and alpha 0.15 + 0.85·12/12 = 1.0. Spoke 4 has
        // about 0.93, and spoke 2 (age 11) about 0.22.
        const int age = ((i - phase) % spokes + spokes) % spokes;
        QPen pen(withAlpha(color, 0.15 + 0.85 * (spokes - age) / spokes));
        pen.setWidthF(1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // Angle 0 gives direction (0, −1), which points straight up in y-down coordinates. The
        // spokes go clockwise, and each runs from 45% to 95% of the radius.
        const qreal angle = 2 * M_PI * i / spokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter->drawLine(direction * outer * 0.45, direction * outer * 0.95);
    }
    painter->restore();
}

QPixmap roundedThumbnail(const QImage& image, int side, qreal radius, qreal ratio) {
    // The image's cacheKey changes when the image does, so an edited image gets a new entry; side
    // and ratio keep the sizes apart.
    const QString key =
        QStringLiteral("vrix-thumb:%1:%2:%3").arg(image.cacheKey()).arg(side).arg(ratio);
    QPixmap rounded;
    if (QPixmapCache::find(key, &rounded))
        return rounded;
    const QImage scaled =
        image.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    rounded = QPixmap(scaled.size());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Filling a rounded rect with the image as the brush clips its corners. The radius is
    // multiplied by ratio because painting happens in device pixels, before the ratio is set.
    painter.setBrush(QBrush(scaled));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(scaled.size())), radius * ratio,
                            radius * ratio);
    painter.end();
    rounded.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, rounded);
    return rounded;
}

} // namespace vrix
