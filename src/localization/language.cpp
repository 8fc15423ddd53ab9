/*
 * Gathers the inputs for the interface language and picks "it" or "en" from them.
 * systemLanguageSources reads the forced preference, collects the user's languages from the
 * environment and the system locale, and narrows them to the program's localizations;
 * detectLanguage then decides from that struct alone, touching neither settings nor environment.
 */
#include "localization/language.h"

#include <QLocale>
#include <QSettings>
#include <QVariant>

namespace vrix {

namespace {

const QString italian = QStringLiteral("it");
const QString english = QStringLiteral("en");

void appendLocale(QStringList& list, const QString& value) {
    // "C", "POSIX" and names such as "C.UTF-8" name no language; duplicates are not removed.
    if (value.isEmpty() || value == QLatin1String("C") || value == QLatin1String("POSIX") ||
        value.startsWith(QLatin1String("C.")))
        return;
    list.append(value);
}

} // namespace

QString detectLanguage(const LanguageSources& sources) {
    // A forced value other than exactly "it" or "en", such as "EN" or "fr", is ignored and
    // detection goes on.
    if (sources.forced && (*sources.forced == italian || *sources.forced == english))
        return *sources.forced;
    // With no localizations the first one counts as Italian, so the English test below fails.
    const QString first =
        sources.appLocalizations.isEmpty() ? italian : sources.appLocalizations.first();
    // Lowercased prefix test: "en", "en_GB" and "EN-us" all count as English.
    if (first.toLower().startsWith(english))
        return english;
    for (const QString& language : sources.userLanguages)
        if (language.toLower().startsWith(italian))
            return italian;
    return english;
}

QStringList userPreferredLanguages() {
    QStringList result;
    const QString languageList = qEnvironmentVariable("LANGUAGE");
    for (const QString& entry : languageList.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        appendLocale(result, entry);
    // As in POSIX locale lookup, only the first non-empty of these is used: LC_ALL hides
    // LC_MESSAGES and LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            appendLocale(result, value);
            break;
        }
    }
    for (const QString& language : QLocale::system().uiLanguages())
        appendLocale(result, language);
    return result;
}

QStringList appPreferredLocalizations(const QStringList& userLanguages) {
    QStringList result;
    for (const QString& language : userLanguages) {
        const QString lower = language.toLower();
        // Each localization is added once, at the place of the first user language that names it:
        // ["en-GB", "it_IT", "en_US"] gives ["en", "it"].
        for (const QString& available : {italian, english})
            if (lower.startsWith(available) && !result.contains(available))
                result.append(available);
    }
    if (result.isEmpty())
        result.append(italian);
    return result;
}

LanguageSources systemLanguageSources(const QSettings& settings) {
    LanguageSources sources;
    const QVariant forced = settings.value(QLatin1String(forcedLanguageKey));
    // A stored value of any other type leaves forced empty.
    if (forced.typeId() == QMetaType::QString)
        sources.forced = forced.toString();
    sources.userLanguages = userPreferredLanguages();
    sources.appLocalizations = appPreferredLocalizations(sources.userLanguages);
    return sources;
}

} // namespace vrix
