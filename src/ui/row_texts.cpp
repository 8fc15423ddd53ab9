#include "ui/row_texts.h"

#include "localization/lingua.h"

#include <QRegularExpression>

namespace vrix {

// Keeps the first text between «» or “” untranslated, for example a.jpg in «a.jpg»; without
// quotes, fileName is the text kept instead.
QString translatedStatusText(const QString& italian, const QString& fileName) {
    // The opening and closing marks need not match, and the quoted text must be at least one
    // character long.
    static const QRegularExpression quoted(QStringLiteral("[«\u201C]([^»\u201D]+)[»\u201D]"));
    const QRegularExpressionMatch match = quoted.match(italian);
    if (match.hasMatch())
        return Lingua::translateKeeping(italian, match.captured(1));
    return Lingua::translateKeeping(italian, fileName);
}

} // namespace vrix
