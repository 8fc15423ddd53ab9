#pragma once
// Character-level helpers for interface texts. "Characters" are what the user perceives
// (grapheme clusters), so an accented letter built from two code points or an emoji counts once.

#include <QList>
#include <QString>
#include <QStringView>

namespace vrix {

// Number of grapheme clusters in the text.
qsizetype graphemeCount(QStringView text);

// True when the text is empty or is one grapheme cluster; cheaper than counting.
bool hasAtMostOneGrapheme(QStringView text);

// The text split into grapheme clusters, in order.
QList<QStringView> graphemes(QStringView text);

// True when some code point is a letter (or a mark, which only occurs on letters).
bool containsLetter(QStringView text);

// Length of the run of whitespace and line breaks at the start and at the end of the text.
qsizetype leadingWhitespace(QStringView text);
qsizetype trailingWhitespace(QStringView text);

} // namespace vrix
