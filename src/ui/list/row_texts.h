#pragma once
// Texts of a file row that mix interface words with names: the words are translated, the
// names (the row's file, or an output or folder quoted in a message) stay exactly as written.
#include <QString>

namespace vrix {

// A status text from the model or the engine (a reason, a skip, a failure) in the interface
// language. A name quoted in «…» or “…” is kept verbatim; otherwise the row's own file name is.
QString translatedStatusText(const QString& italian, const QString& fileName);
// The same through a given translator.
class Lingua;
QString translatedStatusText(const Lingua& lingua, const QString& italian, const QString& fileName);

} // namespace vrix
