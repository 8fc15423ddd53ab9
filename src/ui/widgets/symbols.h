#pragma once
// Icons for the symbol names the interface uses ("doc.richtext", "photo", "envelope"...):
// freedesktop icon-theme names with a drawn fallback, so no icon is ever blank.
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <string_view>

namespace vrix {

// The icon for a symbol name: the first of its theme names the current theme (or its
// fallback theme) has, else a small drawing. An unknown name gets the drawing too. A
// one-colour symbol (the theme's symbolic form, or the drawing) is drawn in the text colour of
// the application's palette at the moment it is painted (the highlighted-text colour when
// selected, the disabled text colour when disabled), so it stays visible on a dark desktop and
// follows a change of palette.
QIcon symbolIcon(std::string_view symbolName);
// The symbol in one colour, as on a coloured button or tile (white on the accent colour).
QIcon tintedSymbolIcon(std::string_view symbolName, const QColor& color);
// The freedesktop names tried for a symbol, best first; empty for an unknown symbol.
QStringList themeNamesForSymbol(std::string_view symbolName);
// The drawn stand-in used when the theme has none of the names.
QIcon drawnSymbolIcon(std::string_view symbolName);

// Picks an icon theme when the desktop configured none (a bare X session, a container): the
// installed Adwaita theme, also as the fallback for names a configured theme lacks. Call once
// after the application object exists.
void setUpIconTheme();

} // namespace vrix
