#pragma once
// The user's own text (preset names, folder paths, file names) is shown exactly as typed: it
// never goes through the translator, and no widget may read it as markup ("<b>") or as a
// shortcut marker ("&"). These helpers put such text into the places that would.
#include <QString>

class QLabel;

namespace vrix {

// A menu item's or a button's title that shows every "&" (a single one marks a shortcut).
QString literalTitle(const QString& text);
// A tooltip that shows the text as it is (tooltips read anything that looks like markup as
// markup); line breaks stay line breaks.
QString literalToolTip(const QString& text);
// A window title that shows the text as it is ("[*]" marks where a modified flag goes).
QString literalWindowTitle(const QString& text);
// Sets a label to show the text as it is.
void setLiteralText(QLabel& label, const QString& text);

} // namespace vrix
