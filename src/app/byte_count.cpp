/*
 * Formats a byte count as Italian or English text, with the locale chosen by the language code.
 * Units are decimal (1 KB = 1000 bytes), and larger units show more decimals.
 */
#include "app/byte_count.h"

#include "localization/lingua.h"

#include <QLocale>
#include <cmath>

namespace vrix {

QString formatByteCount(qint64 bytes) {
    return formatByteCount(bytes, Lingua::code());
}

QString formatByteCount(qint64 bytes, const QString& languageCode) {
    const bool italian = languageCode == QLatin1String("it");
    const QLocale locale(italian ? QLocale::Italian : QLocale::English,
                         italian ? QLocale::Italy : QLocale::UnitedStates);
    if (bytes == 0)
        return italian ? QStringLiteral("Zero KB") : QStringLiteral("0 bytes");
    const qint64 magnitude = bytes < 0 ? -bytes : bytes;
    // Italian uses "byte" for every count; English uses it only for exactly one.
    if (magnitude < 1000) {
        if (magnitude == 1)
            return locale.toString(bytes) + QStringLiteral(" byte");
        return locale.toString(bytes) +
               (italian ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    struct Unit {
        const char* name;
        double size;
        int decimals;
    };
    static constexpr Unit units[] = {
        {"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}, {"PB", 1e15, 2},
    };
    const double value = static_cast<double>(bytes);
    for (std::size_t i = 0; i < std::size(units); ++i) {
        const Unit& unit = units[i];
        const double scaled = value / unit.size;
        // For example, 1,500,000 bytes is 1500 KB, which rounds to 1000 or more and is skipped; it
        // then shows as 1.5 MB.
        const double rounded = std::round(std::fabs(scaled) * std::pow(10.0, unit.decimals)) /
                               std::pow(10.0, unit.decimals);
        // 999,999 bytes reads "1 MB", not "1000 KB".
        if (rounded >= 1000.0 && i + 1 < std::size(units))
            continue;
        QString number = locale.toString(scaled, 'f', unit.decimals);
        return number + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    // Only reached if the loop ends without returning; PB, the last unit, is never skipped.
    return {};
}

} // namespace vrix
