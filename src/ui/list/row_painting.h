#pragma once
// Small painting helpers shared by the painted rows and bars: the colours of a row's texts
// and status marks, tinted symbols, a spinner and rounded thumbnails.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace vrix {

struct RowColors {
    RowColors(const QPalette& palette, bool selected);
    QColor text;
    QColor secondary;
    QColor fill; // the faint capsule and track behind badges and bars
    QColor accent;
    QColor orange;
    QColor green;
    QColor red;
};

// The symbol's icon painted in one colour.
void paintSymbol(QPainter* painter, const char* symbol, const QRect& rect, const QColor& color);
// A theme icon painted in one colour; key names the icon for the cache.
void paintTintedIcon(QPainter* painter, const QIcon& icon, const QString& key, const QRect& rect,
                     const QColor& color);
// The same as a pixmap of side × side points, for labels.
QPixmap tintedSymbolPixmap(const char* symbol, int side, const QColor& color, qreal ratio);
// An indeterminate spinner; phase advances it by one of its twelve spokes.
void paintSpinner(QPainter* painter, const QRect& rect, const QColor& color, int phase);
// The image scaled to fit a side × side square, its corners rounded; cached by image.
QPixmap roundedThumbnail(const QImage& image, int side, qreal radius, qreal ratio);

} // namespace vrix
