/*
 * Counts and splits text by grapheme cluster using Qt's QTextBoundaryFinder. It also scans UTF-16
 * code units for letters and for whitespace at either end. Every function takes a QStringView and
 * does not copy the text.
 */
#include "localization/text_units.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace vrix {

qsizetype graphemeCount(QStringView text) {
    // Zero or one UTF-16 unit can be at most one cluster, so the finder is skipped.
    if (text.size() <= 1)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    // The finder starts at 0 and reports each later boundary until it returns -1, so each boundary
    // ends one cluster. Example: "e" followed by a combining acute accent (2 units) has one
    // boundary, at 2, giving a count of 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool hasAtMostOneGrapheme(QStringView text) {
    if (text.size() <= 1)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    // The first boundary is the end of the first cluster. The text is a single cluster only when
    // that boundary is the text's length.
    return finder.toNextBoundary() == text.size();
}

QList<QStringView> graphemes(QStringView text) {
    QList<QStringView> result;
    if (text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // Each slice points into the caller's text, so the list is valid only while that text
        // lives.
        result.append(text.sliced(start, end - start));
        start = end;
    }
    return result;
}

bool containsLetter(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        // A surrogate pair is joined into one code point so that letters outside the BMP get their
        // real category. A lone surrogate is classified as it stands.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::category(codePoint)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            break;
        }
    }
    return false;
}

qsizetype leadingWhitespace(QStringView text) {
    qsizetype n = 0;
    while (n < text.size() && text[n].isSpace())
        ++n;
    return n;
}

qsizetype trailingWhitespace(QStringView text) {
    qsizetype n = 0;
    // This scans from the end. For text that is all whitespace, both counts equal the size: "  "
    // gives 2 and 2, which overlap.
    while (n < text.size() && text[text.size() - 1 - n].isSpace())
        ++n;
    return n;
}

} // namespace vrix
