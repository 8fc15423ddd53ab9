/*
 * Checks Lingua, which turns Italian interface text into English from a TranslationTable of
 * key-to-value strings. The table-driven test fixes the matching rules: exact keys, numbered
 * placeholder keys whose captures are translated in turn, and composed texts split at line breaks,
 * middle dots, arrows or sentence ends and joined again. It also covers texts that are never
 * translated. Later tests cover the memo behind translated, concurrent calls, pattern ordering,
 * hasEntryFor, loading a table through a ResourceLocator, the shipped English table and
 * translatedKeeping.
 */
#include "localization/lingua.h"
#include "localization/resource_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Readable QString values in failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vrix {
namespace {

// An English Lingua over the given table; Italian would return every text unchanged.
Lingua english(TranslationTable table) {
    return Lingua(QStringLiteral("en"), std::move(table));
}

// One row of the table-driven test. what labels failures through SCOPED_TRACE, table is the whole
// translation table for that row, and expected is the exact result for input, whitespace included.
struct Case {
    const char* what;
    TranslationTable table;
    QString input;
    QString expected;
};

TEST(Lingua, TranslatesByTheTableRules) {
    const Case cases[] = {
        {"exact key, whitespace runs kept around it",
         {{"Annulla", "Cancel"}},
         QStringLiteral("  Annulla\n"),
         QStringLiteral("  Cancel\n")},
        {"a key with its own whitespace is found when the trimmed text is not",
         {{"Trascina qui ", "Drop "}},
         QStringLiteral("Trascina qui "),
         QStringLiteral("Drop  ")},
        {"placeholder capture without letters stays as it is",
         {{"{0} file creati", "{0} files created"}},
         QStringLiteral("12 file creati"),
         QStringLiteral("12 files created")},
        {"one file too: the table has no plural forms",
         {{"{0} file creati", "{0} files created"}},
         QStringLiteral("1 file creati"),
         QStringLiteral("1 files created")},
        {"a literal part of one character never matches",
         {{"{0}:", "[{0}]:"}},
         QStringLiteral("Foto:"),
         QStringLiteral("Foto:")},
        {"a literal part of three characters matches",
         {{"In {0}", "Into {0}"}},
         QStringLiteral("In Foto.pdf"),
         QStringLiteral("Into Foto.pdf")},
        {"captures are translated themselves",
         {{"Il formato {0} non è disponibile", "{0} is not available"},
          {"PDF unico", "Single PDF"}},
         QStringLiteral("Il formato PDF unico non è disponibile"),
         QStringLiteral("Single PDF is not available")},
        {"placeholders may change order in the value",
         {{"Da {0} a {1}", "To {1} from {0}"}},
         QStringLiteral("Da Roma a Pisa"),
         QStringLiteral("To Pisa from Roma")},
        {"a value marker without a capture stays as written",
         {{"{0} errori", "{0} errors ({2})"}},
         QStringLiteral("3 errori"),
         QStringLiteral("3 errors ({2})")},
        {"a capture holding a marker is not replaced again",
         {{"Da {0} a {1}", "To {1} from {0}"}},
         QStringLiteral("Da {1} a Pisa"),
         QStringLiteral("To Pisa from {1}")},
        {"the longer, more literal key wins",
         {{"{0} di {1}", "{0} of {1}"}, {"Pagina {0} di {1}", "Page {0} of {1}"}},
         QStringLiteral("Pagina 3 di 7"),
         QStringLiteral("Page 3 of 7")},
        {"a key with {1} but no {0} is an exact key",
         {{"Foto {1}", "Photo {1}"}},
         QStringLiteral("Foto 3"),
         QStringLiteral("Foto 3")},
        {"dot matches line breaks inside a capture",
         {{"Errore: {0}", "Error: {0}"}},
         QStringLiteral("Errore: riga 1\nriga 2"),
         QStringLiteral("Error: riga 1\nriga 2")},
        {"summary parts translated one by one and joined again",
         {{"1 file zaduravoto", "1 file converted"}, {"{0} errori", "{0} errors"}},
         QStringLiteral("1 file zaduravoto \u00B7 3 errori \u00B7 interrotto"),
         QStringLiteral("1 file converted \u00B7 3 errors \u00B7 interrotto")},
        {"line breaks are the first separator",
         {{"Annulla", "Cancel"}, {"Salva", "Save"}},
         QStringLiteral("Annulla\nfoo \u00B7 Salva"),
         QStringLiteral("Cancel\nfoo \u00B7 Save")},
        {"the arrow separator",
         {{"Immagini", "Images"}},
         QStringLiteral("Immagini  \u2192  PNG"),
         QStringLiteral("Images  \u2192  PNG")},
        {"no part changed: the text stays",
         {{"Annulla", "Cancel"}},
         QStringLiteral("uno \u00B7 due"),
         QStringLiteral("uno \u00B7 due")},
        {"two sentences, the second keeping its leading space",
         {{"Prima frase.", "First sentence."}, {"Seconda frase.", "Second sentence."}},
         QStringLiteral("Prima frase. Seconda frase."),
         QStringLiteral("First sentence. Second sentence.")},
        {"a sentence end needs a space after it",
         {{"Prima.", "First."}},
         QStringLiteral("Prima.Seconda frase"),
         QStringLiteral("Prima.Seconda frase")},
        {"texts under 12 characters are not split into sentences",
         {{"Uno.", "One."}},
         QStringLiteral("Uno. Due."),
         QStringLiteral("Uno. Due.")},
        {"a number is never translated",
         {{"12345", "twelve"}},
         QStringLiteral("12345"),
         QStringLiteral("12345")},
        {"a file name without letters is never translated",
         {{"2024_01_03.123", "x"}},
         QStringLiteral("2024_01_03.123"),
         QStringLiteral("2024_01_03.123")},
        {"one character is never translated",
         {{"A", "B"}},
         QStringLiteral("A"),
         QStringLiteral("A")},
        {"one user-perceived character of two code points is never translated",
         {{QStringLiteral("e\u0301"), "x"}},
         QStringLiteral("e\u0301"),
         QStringLiteral("e\u0301")},
        {"the literal part is counted in user-perceived characters",
         {{QStringLiteral("{0}e\u0301e\u0301"), "[{0}]"}},
         QStringLiteral("Xe\u0301e\u0301"),
         QStringLiteral("Xe\u0301e\u0301")},
        {"an unknown text comes back unchanged",
         {{"Annulla", "Cancel"}},
         QStringLiteral("Qualcosa di nuovo"),
         QStringLiteral("Qualcosa di nuovo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Lingua per row, so one row's memo never answers for another.
        const Lingua lingua = english(c.table);
        EXPECT_EQ(lingua.translated(c.input), c.expected);
        // The memo serves the second call with the same result.
        EXPECT_EQ(lingua.translated(c.input), c.expected);
    }
}

// Placeholder matching is skipped above a length limit. Here 485 "x" plus " file creati" makes 497
// characters and is still translated, while 490 "x" plus the same tail makes 502 characters and
// comes back unchanged. The limit therefore lies between 497 and 501.
TEST(Lingua, SkipsPlaceholderMatchingForLongTexts) {
    const Lingua lingua = english({{"{0} file creati", "{0} files created"}});
    const QString atLimit = QString(485, QLatin1Char('x')) + QStringLiteral(" file creati");
    ASSERT_EQ(atLimit.size(), 497);
    EXPECT_EQ(lingua.translated(atLimit), QString(485, QLatin1Char('x')) + " files created");
    const QString tooLong = QString(490, QLatin1Char('x')) + QStringLiteral(" file creati");
    EXPECT_EQ(lingua.translated(tooLong), tooLong);
}

TEST(Lingua, ItalianReturnsEveryTextUnchanged) {
    const Lingua lingua(QStringLiteral("it"), {{"Annulla", "Cancel"}});
    EXPECT_EQ(lingua.translated(QStringLiteral("Annulla")), QStringLiteral("Annulla"));
    // Italian answers without storing anything, so the memo stays empty.
    EXPECT_EQ(lingua.memoSize(), 0u);
}

// With nothing to match, the input is handed back.
TEST(Lingua, EmptyTableReturnsEveryTextUnchanged) {
    const Lingua lingua = english({});
    EXPECT_EQ(lingua.translated(QStringLiteral("Annulla")), QStringLiteral("Annulla"));
}

// "Annulla" plus memoLimit distinct "testo N" texts make memoLimit + 1 entries without any
// clearing. So the memo is emptied only when a store finds it already above memoLimit. After the
// clear, "Annulla" is worked out again and must still give "Cancel", taking the size from 1 to 2.
TEST(Lingua, MemoStartsAgainAfterItsLimitWithTheSameResults) {
    const Lingua lingua = english({{"Annulla", "Cancel"}});
    EXPECT_EQ(lingua.translated(QStringLiteral("Annulla")), QStringLiteral("Cancel"));
    for (std::size_t i = 1; i <= Lingua::memoLimit; ++i)
        EXPECT_EQ(lingua.translated(QStringLiteral("testo %1").arg(i)),
                  QStringLiteral("testo %1").arg(i));
    EXPECT_EQ(lingua.memoSize(), Lingua::memoLimit + 1);
    // The next store empties the memo before adding its entry.
    EXPECT_EQ(lingua.translated(QStringLiteral("Nuovo testo")), QStringLiteral("Nuovo testo"));
    EXPECT_EQ(lingua.memoSize(), 1u);
    EXPECT_EQ(lingua.translated(QStringLiteral("Annulla")), QStringLiteral("Cancel"));
    EXPECT_EQ(lingua.memoSize(), 2u);
}

// Eight threads share one const Lingua and its memo. Each composed text occurs only once across
// all threads, while "Annulla" repeats on every iteration.
TEST(Lingua, TranslatesFromManyThreadsAtOnce) {
    const Lingua lingua = english({{"{0} file zaduravoti", "{0} files converted"},
                                   {"{0} errori", "{0} errors"},
                                   {"Annulla", "Cancel"}});
    // Mismatches are counted in an atomic and checked once, after every thread has joined.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&lingua, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                // n stays within 0 to 3999 and differs between threads for the same i. Together
                // with i in the second number, this keeps every composed text distinct.
                const int n = (i * 7 + t) % 4000;
                const QString text =
                    QStringLiteral("%1 file zaduravoti \u00B7 %2 errori").arg(n).arg(i);
                const QString expected =
                    QStringLiteral("%1 files converted \u00B7 %2 errors").arg(n).arg(i);
                if (lingua.translated(text) != expected ||
                    lingua.translated(QStringLiteral("Annulla")) != QLatin1String("Cancel"))
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Only keys containing {0} become patterns, so "Foto {1}" is left out and three remain. The score
// is the key's length less 3 per placeholder, that is, its literal characters: "{0} file creati"
// scores 12, "Pagina {0} di {1}" 11 and "{0} di {1}" 4. Patterns are tried highest first.
TEST(Lingua, PatternsAreOrderedByScore) {
    const Lingua lingua = english({{"{0} di {1}", "a"},
                                   {"Pagina {0} di {1}", "b"},
                                   {"{0} file creati", "c"},
                                   {"Foto {1}", "d"}});
    ASSERT_EQ(lingua.patterns().size(), 3u);
    EXPECT_EQ(lingua.patterns()[0].out, QStringLiteral("c")); // 15 - 3
    EXPECT_EQ(lingua.patterns()[1].out, QStringLiteral("b")); // 17 - 6
    EXPECT_EQ(lingua.patterns()[2].out, QStringLiteral("a")); // 10 - 6
    // ord lists the placeholder numbers in the order they appear in the key.
    EXPECT_EQ(lingua.patterns()[1].ord, (std::vector<int>{0, 1}));
}

// hasEntryFor asks whether translation accounts for the whole text. Every part left after
// splitting must match a key or be a part that is never translated, such as "2", "123" or "45%".
// One unknown part or sentence, like "Salva" or "Altra frase.", makes the answer false even when
// the other parts match.
TEST(Lingua, KnowsWhichTextsTheTableAccountsFor) {
    const Lingua lingua =
        english({{"Annulla", "Cancel"}, {"{0} errori", "{0} errors"}, {"Prima frase.", "First."}});
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral(" Annulla "), true},
        {QStringLiteral("12 errori"), true},
        {QStringLiteral("2 \u00B7 Annulla \u00B7 5 errori"), true},
        {QStringLiteral("Annulla \u00B7 Salva"), false},
        {QStringLiteral("Prima frase. Prima frase."), true},
        {QStringLiteral("Prima frase. Altra frase."), false},
        {QStringLiteral("123 \u00B7 45%"), true},
        {QStringLiteral("Salva"), false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(lingua.hasEntryFor(text), expected);
    }
}

class TableLoading : public ::testing::Test {
protected:
    // Creates parent folders first. QIODevice::WriteOnly truncates, so writing the same path again
    // replaces the old content; the broken-table loop relies on that.
    void write(const QString& relative, const QByteArray& content) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The locator searches only the temporary folder, so no installed table can interfere.
    ResourceLocator locator() const { return ResourceLocator({dir.path()}); }
    QTemporaryDir dir;
};

// An Italian table is present yet never loaded.
TEST_F(TableLoading, ItalianNeverReadsATable) {
    write(QStringLiteral("lingue/it.json"), R"({"Annulla": "Ciao"})");
    const Lingua lingua = Lingua::load(QStringLiteral("it"), locator());
    EXPECT_TRUE(lingua.table().isEmpty());
    EXPECT_EQ(lingua.translated(QStringLiteral("Annulla")), QStringLiteral("Annulla"));
}

// lingue/en.json is looked up before en.json at the root.
TEST_F(TableLoading, PrefersTheLingueFolderOverTheRoot) {
    write(QStringLiteral("lingue/en.json"), R"({"Annulla": "Cancel"})");
    write(QStringLiteral("en.json"), R"({"Annulla": "Root"})");
    EXPECT_EQ(Lingua::load(QStringLiteral("en"), locator()).translated(QStringLiteral("Annulla")),
              QStringLiteral("Cancel"));
}

TEST_F(TableLoading, FallsBackToTheRoot) {
    write(QStringLiteral("en.json"), R"({"Annulla": "Root"})");
    EXPECT_EQ(Lingua::load(QStringLiteral("en"), locator()).translated(QStringLiteral("Annulla")),
              QStringLiteral("Root"));
}

// An unclosed object, an array, a non-string value and an empty file each give an empty table
// rather than a partial one. In the third case "Annulla" is dropped along with the bad "Salva".
TEST_F(TableLoading, BrokenTablesGiveAnEmptyTable) {
    const QByteArray broken[] = {
        R"({"Annulla": "Cancel")",
        R"(["Annulla", "Cancel"])",
        R"({"Annulla": "Cancel", "Salva": 3})",
        "",
    };
    for (const QByteArray& content : broken) {
        SCOPED_TRACE(content.toStdString());
        write(QStringLiteral("lingue/en.json"), content);
        EXPECT_TRUE(Lingua::load(QStringLiteral("en"), locator()).table().isEmpty());
    }
    // With no file at all, the table is empty too.
    QFile::remove(dir.filePath(QStringLiteral("lingue/en.json")));
    EXPECT_TRUE(Lingua::load(QStringLiteral("en"), locator()).table().isEmpty());
}

// Loads the real table from the source tree's resources. The rows pin texts the interface
// composes, such as count summaries joined by middle dots and a message whose file name moves from
// the end to the start.
TEST(ShippedEnglishTable, TranslatesComposedInterfaceTexts) {
    const ResourceLocator resources({QStringLiteral(VRIX_SOURCE_DIR "/resources")});
    const Lingua lingua = Lingua::load(QStringLiteral("en"), resources);
    // Stops the test if the table could not be found or read; otherwise every row would fail for
    // that one reason.
    ASSERT_FALSE(lingua.table().isEmpty());
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("0 file zaduravoti \u00B7 3 errori"),
         QStringLiteral("0 files converted \u00B7 3 errors")},
        {QStringLiteral("1 file zaduravoto \u00B7 1 saltato \u00B7 interrotto"),
         QStringLiteral("1 file converted \u00B7 1 skipped \u00B7 stopped")},
        {QStringLiteral("Il formato PDF unico non è disponibile su questo computer"),
         QStringLiteral("The Single PDF format is not available on this computer")},
        {QStringLiteral("Esiste già “Foto.jpg”"), QStringLiteral("“Foto.jpg” already exists")},
        {QStringLiteral("JPG \u00B7 qualità 80% \u00B7 max 2048 px \u00B7 senza metadati"),
         QStringLiteral("JPG \u00B7 quality 80% \u00B7 max 2048 px \u00B7 no metadata")},
        {QStringLiteral("3 di 10"), QStringLiteral("3 of 10")},
        {QStringLiteral("Trascina qui "), QStringLiteral("Drop ")},
        {QStringLiteral("Versione 1.0 (1)"), QStringLiteral("Version 1.0 (1)")},
    };
    for (const auto& [italian, expected] : cases) {
        SCOPED_TRACE(italian.toStdString());
        EXPECT_EQ(lingua.translated(italian), expected);
    }
}

// translatedKeeping copies the given name into the result exactly as written. When the whole text
// is the name, nothing is translated at all.
TEST(Lingua, KeepsAFileNameInsideATranslatedTextAsItIs) {
    const Lingua lingua = english({
        {"{0} di {1}", "{0} of {1}"},
        {"Nessun permesso per salvare in «{0}»: consentilo da Impostazioni → Cartelle",
         "No permission to save in “{0}”: allow it in Settings → Folders"},
    });
    // Through the placeholder key the name itself would be translated word by word.
    EXPECT_EQ(lingua.translated(QStringLiteral("Foto di Roma.jpg")),
              QStringLiteral("Foto of Roma.jpg"));
    EXPECT_EQ(lingua.translatedKeeping(QStringLiteral("Foto di Roma.jpg"),
                                       QStringLiteral("Foto di Roma.jpg")),
              QStringLiteral("Foto di Roma.jpg"));
    // The name fills the placeholder of the long key, and the rest of the key is translated around
    // it.
    EXPECT_EQ(lingua.translatedKeeping(
                  QStringLiteral("Nessun permesso per salvare in «Foto di Roma»: consentilo da "
                                 "Impostazioni → Cartelle"),
                  QStringLiteral("Foto di Roma")),
              QStringLiteral("No permission to save in “Foto di Roma”: allow it in Settings → "
                             "Folders"));
    // A name that is also a word of the text.
    EXPECT_EQ(lingua.translatedKeeping(
                  QStringLiteral("Nessun permesso per salvare in «per»: consentilo da "
                                 "Impostazioni → Cartelle"),
                  QStringLiteral("per")),
              QStringLiteral("No permission to save in “per”: allow it in Settings → Folders"));
    // A name that is not in the text leaves the ordinary translation.
    EXPECT_EQ(lingua.translatedKeeping(QStringLiteral("2 di 3"), QStringLiteral("Roma")),
              QStringLiteral("2 of 3"));
}

// "{0} di {1}" could match the whole text with "PDF · A4 · numeri" as its first capture. Instead
// the parts are translated one by one, and the last part hits its exact key. A key with " · " in
// its literal part still matches the whole text, as "3 file · 1,2 MB" shows.
TEST(Lingua, APlaceholderNeverSpansThePartsOfAComposedText) {
    const Lingua lingua = english({
        {"{0} di {1}", "{0} of {1}"},
        {"numeri di pagina", "page numbers"},
        {"{0} file · {1}", "{0} files · {1}"},
    });
    EXPECT_EQ(lingua.translated(QStringLiteral("PDF · A4 · numeri di pagina")),
              QStringLiteral("PDF · A4 · page numbers"));
    EXPECT_EQ(lingua.translated(QStringLiteral("3 file · 1,2 MB")),
              QStringLiteral("3 files · 1,2 MB"));
    EXPECT_EQ(lingua.translated(QStringLiteral("2 di 3")), QStringLiteral("2 of 3"));
}

} // namespace
} // namespace vrix
