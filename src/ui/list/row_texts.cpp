/*
 * Translates status texts while keeping one name verbatim: the first name quoted in guillemets or
 * curly quotes, or else the row's file name.
 */
#include "ui/list/row_texts.h"

#include "localization/lingua.h"

#include <QRegularExpression>

namespace vrix {

QString translatedStatusText(const Lingua& lingua, const QString& italian,
                             const QString& fileName) {
    static const QRegularExpression quoted(QStringLiteral("[«\u201C]([^»\u201D]+)[»\u201D]"));
    const QRegularExpressionMatch match = quoted.match(italian);
    return lingua.translatedKeeping(italian, match.hasMatch() ? match.captured(1) : fileName);
}

// Goes through the program's shared translator.
QString translatedStatusText(const QString& italian, const QString& fileName) {
    return translatedStatusText(Lingua::shared(), italian, fileName);
}

} // namespace vrix
