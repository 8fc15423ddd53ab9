#include "ui/widgets/user_text.h"

#include <QLabel>
#include <QTextDocument>

namespace vrix {

QString literalTitle(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString literalToolTip(const QString& text) {
    if (text.isEmpty())
        return text; // an empty tooltip means none
    // As rich text with everything escaped: shown literally whatever the text looks like.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString literalWindowTitle(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

void setLiteralText(QLabel& label, const QString& text) {
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
}

} // namespace vrix
