#pragma once
// Symbols drawn in one colour, as the tiles, chips and inline labels show them: the theme's
// symbolic (one-colour) icon, tinted; a full-colour theme icon as it is; else the drawn
// stand-in, tinted.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <string_view>

namespace vrix {

QPixmap symbolPixmap(std::string_view symbolName, QSize size, const QColor& color,
                     qreal devicePixelRatio);
// The same as an icon with the usual small sizes.
QIcon monochromeSymbolIcon(std::string_view symbolName, const QColor& color);

} // namespace vrix
