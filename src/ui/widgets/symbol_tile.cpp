/*
 * A fixed 40x40 widget that paints a rounded square with a tinted symbol centred on it. The
 * setters repaint only on change, and each paint reads the palette's highlight afresh, so the tile
 * follows palette changes.
 */
#include "ui/widgets/symbol_tile.h"

#include "ui/widgets/brand.h"
#include "ui/widgets/symbols.h"
#include "ui/widgets/text_roles.h"

#include <QPainter>
#include <QPainterPath>

namespace vrix {

namespace {
constexpr int tileSize = 40;
constexpr int tileRadius = 9;
constexpr int symbolSize = 22;
} // namespace

SymbolTile::SymbolTile(QWidget* parent) : QWidget(parent) {
    setFixedSize(tileSize, tileSize);
}

void SymbolTile::setSymbol(const QString& symbolName) {
    if (symbol_ == symbolName)
        return;
    symbol_ = symbolName;
    update();
}

void SymbolTile::setOnGradient(bool onGradient) {
    if (onGradient_ == onGradient)
        return;
    onGradient_ = onGradient;
    update();
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor content = accent;
    if (onGradient_) {
        painter.fillPath(path, brandGradient(QRectF(rect())));
        // On the gradient the symbol is white. Otherwise it takes the accent colour over a fill of
        // the accent at 12% opacity.
        content = Qt::white;
    } else {
        QColor faint = accent;
        faint.setAlphaF(0.12);
        painter.fillPath(path, faint);
    }
    // The symbol name goes over as a view of UTF-8 bytes. name is declared before the call and
    // outlives it, so the view stays valid.
    const QByteArray name = symbol_.toUtf8();
    // The pixmap is rendered at the device pixel ratio so the symbol stays sharp on high-density
    // screens.
    const QPixmap image =
        tintedSymbolIcon(std::string_view(name.constData(), std::size_t(name.size())), content)
            .pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF());
    // Centred with a margin of (40 - 22) / 2 = 9 on each side.
    painter.drawPixmap(
        QRect((width() - symbolSize) / 2, (height() - symbolSize) / 2, symbolSize, symbolSize),
        image);
}

} // namespace vrix
