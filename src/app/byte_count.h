#pragma once
// Byte counts as people read file sizes: decimal units, "Zero KB" for nothing, whole
// kilobytes, one decimal for megabytes and two from gigabytes on, in the interface language.
#include <QString>

namespace vrix {

QString formatByteCount(qint64 bytes);
QString formatByteCount(qint64 bytes, const QString& languageCode);

} // namespace vrix
