#pragma once
// Icons for the symbol names the interface uses ("doc.richtext", "photo", "envelope"...):
// freedesktop icon-theme names with a drawn fallback, so no icon is ever blank.
#include <QIcon>
#include <string_view>

namespace vrix {

QIcon symbolIcon(std::string_view symbolName);

} // namespace vrix
