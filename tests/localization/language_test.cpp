/*
 * Tests how the interface language is chosen. detectLanguage turns a LanguageSources into "en" or
 * "it". appPreferredLocalizations reduces a user's language list to the languages the program
 * supports. userPreferredLanguages and systemLanguageSources build the real sources from the
 * locale environment variables and a QSettings store.
 */
#include "localization/language.h"

#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vrix {
namespace {

// The braces hold, in order, the forced value, the program's localizations and the user's
// languages. Only a lowercase "en" or "it" counts as forced. With no localization, an "IT-ch" user
// still gets "it", and anything not recognised ends in English.
TEST(Language, FollowsTheForcedValueThenTheProgramThenTheUser) {
    struct Case {
        const char* what;
        LanguageSources sources;
        const char* expected;
    };
    const Case cases[] = {
        {"forced English wins over an Italian system", {"en", {"it"}, {"it_IT"}}, "en"},
        {"forced Italian wins over an English system", {"it", {"en"}, {"en_US"}}, "it"},
        {"forced EN in capitals is ignored", {"EN", {"it"}, {"it_IT.UTF-8"}}, "it"},
        {"any other forced value is ignored", {"de", {"en"}, {"en"}}, "en"},
        {"the program's English localization", {std::nullopt, {"en", "it"}, {"en_GB", "it"}}, "en"},
        {"an Italian user", {std::nullopt, {"it"}, {"de_DE", "it_IT"}}, "it"},
        {"a third language gets English", {std::nullopt, {"it"}, {"de_DE", "fr"}}, "en"},
        {"no localization and no language", {std::nullopt, {}, {}}, "en"},
        {"no localization counts as Italian", {std::nullopt, {}, {"IT-ch"}}, "it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detectLanguage(c.sources), QString::fromUtf8(c.expected));
    }
}

// Region and encoding suffixes are dropped and unsupported languages removed. The repeated "en" is
// kept once, in first-seen order. When nothing is supported, the list is just Italian.
TEST(Language, ProgramLocalizationsAreTheUsersSupportedLanguages) {
    EXPECT_EQ(appPreferredLocalizations({"de_DE", "en_GB.UTF-8", "it", "en"}),
              (QStringList{"en", "it"}));
    EXPECT_EQ(appPreferredLocalizations({"it-IT", "en"}), (QStringList{"it", "en"}));
    EXPECT_EQ(appPreferredLocalizations({"fr_FR"}), QStringList{"it"});
}

class SystemLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Each test runs in its own process, so the environment is ours to change.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
    }
    // Holds settings.ini for ForcedValueComesFromTheSettingsStore.
    QTemporaryDir dir;
};

// LANGUAGE is a colon-separated list read first. "C" names no language and must not appear in the
// result.
TEST_F(SystemLanguage, ReadsTheEnvironmentInPriorityOrder) {
    setenv("LANGUAGE", "fr:de", 1);
    setenv("LC_MESSAGES", "C", 1);
    setenv("LANG", "it_IT.UTF-8", 1);
    const QStringList languages = userPreferredLanguages();
    ASSERT_GE(languages.size(), 2);
    EXPECT_EQ(languages.mid(0, 2), (QStringList{"fr", "de"}));
    EXPECT_FALSE(languages.contains(QStringLiteral("C")));
    EXPECT_FALSE(languages.contains(QStringLiteral("it_IT.UTF-8"))) << "LC_MESSAGES=C hides LANG";
}

TEST_F(SystemLanguage, ForcedValueComesFromTheSettingsStore) {
    setenv("LANG", "it_IT.UTF-8", 1);
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    EXPECT_EQ(detectLanguage(systemLanguageSources(settings)), QStringLiteral("it"));

    settings.setValue(QLatin1String(forcedLanguageKey), QStringLiteral("en"));
    EXPECT_EQ(detectLanguage(systemLanguageSources(settings)), QStringLiteral("en"));

    settings.setValue(QLatin1String(forcedLanguageKey), QStringLiteral("EN"));
    EXPECT_EQ(systemLanguageSources(settings).forced, QStringLiteral("EN"));
    EXPECT_EQ(detectLanguage(systemLanguageSources(settings)), QStringLiteral("it"));

    // A list stored under the key is not a single value, so the forced value reads as absent.
    settings.setValue(QLatin1String(forcedLanguageKey), QStringList{"en", "it"});
    EXPECT_EQ(systemLanguageSources(settings).forced, std::nullopt);
}

} // namespace
} // namespace vrix
