#pragma once
// The type scale of the forms and sheets, relative to the application font: a title, a
// headline, captions and the secondary (dimmed) text colour.
#include <QColor>
#include <QFont>

class QWidget;

namespace vrix {

enum class TextRole { title2, title3, headline, body, callout, caption, caption2 };

// The font of a role, scaled from the application font.
QFont roleFont(TextRole role);
// Sets a widget's font to a role.
void setTextRole(QWidget* widget, TextRole role);
// Dimmed text: the palette's placeholder colour.
QColor secondaryTextColor(const QPalette& palette);
// Draws a widget's text in the secondary colour.
void setSecondaryStyle(QWidget* widget);
// Draws a widget's text in a given colour.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace vrix
