#pragma once
// Which language the interface speaks: "it" or "en".

#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace vrix {

// Everything the choice of language looks at, gathered so that the choice itself is pure.
struct LanguageSources {
    // The string stored under "ondari_lingua", when the stored value is a string.
    std::optional<QString> forced;
    // The localizations the program would pick for itself, best first.
    QStringList appLocalizations;
    // The user's preferred languages, best first ("it_IT.UTF-8", "en-GB", ...).
    QStringList userLanguages;
};

// The preference that forces the interface language. The program only reads it.
inline constexpr const char* forcedLanguageKey = "ondari_lingua";

// "it" or "en": the forced value when it is exactly "it" or "en"; else English when the
// program's own preferred localization is English; else Italian when any preferred language is
// Italian; else English.
QString detectLanguage(const LanguageSources& sources);

// The user's preferred languages from the environment (LANGUAGE, then the first of LC_ALL,
// LC_MESSAGES, LANG) and the system locale's interface languages; "C" and "POSIX" are left out.
QStringList userPreferredLanguages();

// The program's preferred localizations: the user's languages the program has texts for
// (Italian, its own language, and English), in the user's order; Italian when none matches.
QStringList appPreferredLocalizations(const QStringList& userLanguages);

// The sources of the running program: the given settings store and the environment.
LanguageSources systemLanguageSources(const QSettings& settings);

} // namespace vrix
