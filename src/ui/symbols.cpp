/*
 * Looks the symbol name up as it stands in the icon theme.
 */
#include "ui/symbols.h"

namespace vrix {

QIcon symbolIcon(std::string_view symbolName) {
    return QIcon::fromTheme(QString::fromUtf8(symbolName.data(), qsizetype(symbolName.size())));
}

} // namespace vrix
