/*
 * Picks where a symbol comes from, then draws it. The first of its theme names with a symbolic
 * variant wins; otherwise the plain theme icon is used, and failing that the drawn form. Every
 * source except the full-colour theme icon goes through tintedPixmap with the colour.
 */
#include "ui/symbol_pixmap.h"

#include "ui/symbols.h"
#include "ui/text_roles.h"

namespace vrix {

namespace {

enum class SymbolSource { symbolic, fullColour, drawn };

SymbolSource findSymbol(std::string_view symbolName, QIcon& icon) {
    for (const QString& name : themeNamesForSymbol(symbolName)) {
        const QString symbolic = name + QStringLiteral("-symbolic");
        if (QIcon::hasThemeIcon(symbolic)) {
            icon = QIcon::fromTheme(symbolic);
            return SymbolSource::symbolic;
        }
    }
    icon = symbolIcon(symbolName);
    // A symbol with no theme names, or an icon without a name, counts as drawn.
    return themeNamesForSymbol(symbolName).isEmpty() || icon.name().isEmpty()
               ? SymbolSource::drawn
               : SymbolSource::fullColour;
}

} // namespace

QPixmap symbolPixmap(std::string_view symbolName, QSize size, const QColor& color,
                     qreal devicePixelRatio) {
    QIcon icon;
    const SymbolSource source = findSymbol(symbolName, icon);
    if (source == SymbolSource::fullColour)
        return icon.pixmap(size, devicePixelRatio);
    return tintedPixmap(icon, size, color, devicePixelRatio);
}

QIcon monochromeSymbolIcon(std::string_view symbolName, const QColor& color) {
    QIcon icon;
    // Each size is drawn at a pixel ratio of 1.
    for (int side : {16, 20, 24, 32})
        icon.addPixmap(symbolPixmap(symbolName, QSize(side, side), color, 1.0));
    return icon;
}

} // namespace vrix
