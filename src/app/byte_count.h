#pragma once
// Byte counts as people read file sizes: decimal units, nothing as "Zero KB" (in English
// "0 bytes", like "51 bytes"), whole kilobytes, one decimal for megabytes and two from gigabytes
// on, in the interface language.
#include <QString>

namespace vrix {

QString formatByteCount(qint64 bytes);
QString formatByteCount(qint64 bytes, const QString& languageCode);

} // namespace vrix
