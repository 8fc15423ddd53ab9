// Every Italian text the program can show must have an entry in the English table: the
// literals the sources hand to the translation helpers, and the texts the model and the
// engine produce (titles, descriptions, reasons, preset names and summaries, error messages).

#include "engine/conversion_error.h"
#include "localization/lingua.h"
#include "localization/resource_locator.h"
#include "model/destination.h"
#include "model/file_kind.h"
#include "model/output_format.h"
#include "model/preset.h"
#include "source_texts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>
#include <string_view>

namespace vrix {
namespace {

// The table is loaded once, on the first call, from the resources folder of the source tree, and
// that same instance serves every test in this file.
const Lingua& englishTable() {
    static const Lingua lingua = Lingua::load(
        QStringLiteral("en"), ResourceLocator({QStringLiteral(VRIX_SOURCE_DIR "/resources")}));
    return lingua;
}

// Collects the texts without an entry, each once with the first place it came from.
class Coverage {
public:
    // Every call is counted, even for a text already seen. A text is recorded only when the table
    // lacks it and the set accepts it as new, so a missing text met in ten places is listed once,
    // under its first origin. The short-circuit keeps texts that do have an entry out of the set.
    void check(const std::string& origin, const QString& text) {
        ++checked_;
        if (!englishTable().hasEntryFor(text) && reported_.insert(text.toStdString()).second)
            missing_ += "\n  " + origin + ": \"" + text.toStdString() + "\"";
    }
    // The view becomes a QString through its explicit length, so it need not end in a null
    // character.
    void check(const std::string& origin, std::string_view text) {
        check(origin, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    int checked() const { return checked_; }
    const std::string& missing() const { return missing_; }

private:
    // Number of texts looked at, used by tests that must prove the scan produced something.
    int checked_ = 0;
    std::set<std::string> reported_;
    // One indented line per missing text, so the final comparison with an empty string prints them
    // all on failure.
    std::string missing_;
};

// More than 200 entries shows the shipped file was found and parsed. With a failed load, every
// other test here would instead report all of its texts as missing.
TEST(TableCoverage, ShippedTableLoads) {
    EXPECT_GT(englishTable().table().size(), 200);
}

// Origin and text of each literal come from the tree scan, and the SourceTextScan tests below
// check that scan.
TEST(TableCoverage, LiteralsHandedToTranslationInTheSources) {
    Coverage coverage;
    for (const test::SourceText& found : test::textsInTree(VRIX_SOURCE_DIR "/src"))
        coverage.check(found.origin, found.text);
    EXPECT_EQ(coverage.missing(), "") << "texts without an entry in resources/lingue/en.json";
}

// Walking every enum case means a new format, category or destination is checked without touching
// this test.
TEST(TableCoverage, FormatsCategoriesAndDestinations) {
    Coverage coverage;
    for (OutputFormat format : allCases<OutputFormat>()) {
        const std::string name(rawValue(format));
        coverage.check("title(" + name + ")", title(format));
        coverage.check("detail(" + name + ")", detail(format));
        coverage.check("shortName(" + name + ")", shortName(format));
    }
    for (FormatCategory category : allCases<FormatCategory>())
        coverage.check("FormatCategory", rawValue(category));
    for (Destination destination : allCases<Destination>()) {
        const std::string name(rawValue(destination));
        coverage.check("title(" + name + ")", title(destination));
        coverage.check("shortName(" + name + ")", shortName(destination));
        coverage.check("detail(" + name + ")", detail(destination));
        for (FileKind kind : allCases<FileKind>()) {
            // Each destination is tried against every file kind, and only unavailable plans have
            // their reason checked.
            const ItemPlan itemPlan = plan(destination, kind);
            if (itemPlan.kind == ItemPlan::Kind::unavailable)
                coverage.check("plan(" + name + ")", itemPlan.reason);
        }
    }
    EXPECT_EQ(coverage.missing(), "");
}

TEST(TableCoverage, CompatibilityReasons) {
    // The names cover the extensions of every kind plus one without an extension. The kind is
    // passed apart from the name, so mismatched pairs such as a picture name with the audio kind
    // are tried too.
    const char* names[] = {"a.txt",  "a.text", "a.rtf", "a.rtfd", "a.docx", "a.doc",
                           "a.html", "a.htm",  "a.md",  "a.odt",  "a.pdf",  "a.jpg",
                           "a.png",  "a.heic", "a.mp4", "a.mov",  "a.m4a",  "a.wav",
                           "a.aiff", "a.mp3",  "a.zip", "a.svg",  "noext"};
    Coverage coverage;
    for (OutputFormat format : allCases<OutputFormat>())
        for (FileKind kind : allCases<FileKind>())
            for (const char* name : names)
                for (bool sizeLimit : {false, true})
                    if (const auto reason = unavailableReason(format, name, sizeLimit, kind))
                        coverage.check(std::string(name) + " (" + std::string(rawValue(kind)) +
                                           ") to " + std::string(rawValue(format)),
                                       *reason);
    // Without this, a rule that never returned a reason would leave nothing missing and pass.
    EXPECT_GT(coverage.checked(), 0);
    EXPECT_EQ(coverage.missing(), "");
}

TEST(TableCoverage, PresetNamesAndEverySummaryPart) {
    Coverage coverage;
    for (const Preset& preset : Preset::builtIn()) {
        coverage.check("name of " + preset.id, preset.name);
        coverage.check("summary of " + preset.id, preset.summary());
    }
    // One option changed at a time from the defaults reaches every part of the summary.
    for (OutputFormat format : allCases<OutputFormat>()) {
        std::vector<Preset> variants;
        // There is one base preset per format with default option groups. Each variant below
        // copies it and changes one option, so the summary shows that option's part against the
        // defaults.
        const Preset base{"x", "x", "star", format, {}, {}, {}};
        variants.push_back(base);
        for (ResizeMode mode : allCases<ResizeMode>())
            variants.push_back(base), variants.back().image.resizeMode = mode;
        for (MetadataMode mode : allCases<MetadataMode>())
            variants.push_back(base), variants.back().image.metadata = mode;
        for (Paper paper : allCases<Paper>())
            variants.push_back(base), variants.back().document.paper = paper;
        for (VideoCodec codec : allCases<VideoCodec>())
            variants.push_back(base), variants.back().media.codec = codec;
        for (VideoSize size : allCases<VideoSize>())
            variants.push_back(base), variants.back().media.size = size;
        variants.push_back(base), variants.back().image.grayscale = true;
        variants.push_back(base), variants.back().document.pageNumbers = true;
        variants.push_back(base), variants.back().media.removeAudio = true;
        for (const Preset& preset : variants)
            coverage.check("summary for " + std::string(rawValue(format)), preset.summary());
    }
    EXPECT_EQ(coverage.missing(), "");
}

TEST(TableCoverage, ConversionErrorMessages) {
    Coverage coverage;
    for (OutputFormat format : allCases<OutputFormat>())
        coverage.check("formatUnavailable",
                       ConversionError::formatUnavailable(format).errorDescription());
    // noAccess is tried with two folder names, one with a space and digits, so the description is
    // checked with more than one inserted name.
    const ConversionError errors[] = {
        ConversionError::noAccess("Documenti"), ConversionError::noAccess("Lavori 2024"),
        ConversionError::cannotRead(),          ConversionError::locked(),
        ConversionError::cannotWrite(),         ConversionError::noDestination(),
        ConversionError::nothingToMerge(),      ConversionError::mediaUnreadable(),
    };
    for (const ConversionError& error : errors)
        coverage.check("ConversionError", error.errorDescription());
    EXPECT_EQ(coverage.missing(), "");
}

// The program runs on Linux desktops: no text, in either language, sends the user to programs
// of another system (its file manager, its dock, the machine or the system by their names).
TEST(PlatformWords, NoTextNamesAnotherSystemsPrograms) {
    // The expression is compiled once for every run of the test. Word boundaries keep longer words
    // that merely contain these letters from matching, and both capitalisations of the second word
    // are caught.
    static const QRegularExpression words(
        QStringLiteral(R"(\b(Finder|[Dd]ock|Mac|macOS|App Sandbox)\b)"));
    std::string found;
    // Only the first match of a text is reported, but every text with a match gets its own line.
    const auto check = [&found](const std::string& origin, const QString& text) {
        const QRegularExpressionMatch match = words.match(text);
        if (match.hasMatch())
            found += "\n  " + origin + ": " + match.captured().toStdString() + " in \"" +
                     text.toStdString() + "\"";
    };
    // Both sides are checked: keys are the Italian source texts and values their English form.
    const TranslationTable& table = englishTable().table();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        check("en.json key", it.key());
        check("en.json value", it.value());
    }
    // Every literal of the layers whose texts reach the screen, so texts handed to any helper
    // (section headers, picker rows) count too.
    for (const char* layer : {"/src/model", "/src/engine", "/src/app", "/src/ui"})
        for (const test::SourceText& literal :
             test::literalsInTree(std::string(VRIX_SOURCE_DIR) + layer))
            check(layer + std::string("/") + literal.origin, literal.text);
    // An empty table would skip the first loop and let the test pass on the literals alone.
    EXPECT_GT(table.size(), 0);
    EXPECT_EQ(found, "");
}

// The scan must keep finding texts as the interface grows; a scanner that silently finds
// nothing would make the check above pass for the wrong reason.
TEST(SourceTextScan, FindsTheTextsOfTranslationCalls) {
    // The sample mixes calls that must yield texts with ones that must not: commented calls, a
    // translate taking numbers, and one taking a member with no literal. Each non-literal piece
    // joined to a literal shows up as 7 in the results, escapes come out as the characters they
    // name, and adjacent literals are joined.
    const std::string source = R"cpp(
        label->setText(Lingua::translate(QStringLiteral("Zaduravo")));
        auto v = translated("Versione " + appVersion());
        menu.setTitle(Lingua::translate(shown ? "Nascondi opzioni" : "Mostra opzioni"));
        // Lingua::translate("Commentato")
        /* translated("Anche questo") */
        painter.translate(10, 20);
        Lingua::translate(model.notice);
        throw ConversionError::skipped("Esiste gi\u00E0 \u201C" + name + "\u201D");
        translatedLabel(QString::fromUtf8("Aggiungi file"), "plus");
        translated(QStringLiteral("%1 file creati").arg(count));
        translated(QString(1, '(') + "x");
        namespace message {
        inline constexpr const char* noVideo = "Il file non contiene video";
        inline constexpr const char* tooLarge =
            "La GIF richiesta \u00E8 troppo grande: "
            "riduci durata";
        } // namespace message
    )cpp";
    // A vector rather than a set, so both the order and the number of found texts are checked.
    std::vector<QString> texts;
    for (const test::SourceText& found : test::textsInSource(source, "sample.cpp"))
        texts.push_back(found.text);
    // The constants of the message namespace come first although they end the sample. The calls
    // follow in source order, with both branches of the conditional.
    const std::vector<QString> expected = {
        QStringLiteral("Il file non contiene video"),
        QStringLiteral("La GIF richiesta è troppo grande: riduci durata"),
        QStringLiteral("Zaduravo"),
        QStringLiteral("Versione 7"),
        QStringLiteral("Nascondi opzioni"),
        QStringLiteral("Mostra opzioni"),
        QStringLiteral("Esiste già “7”"),
        QStringLiteral("Aggiungi file"),
        QStringLiteral("7 file creati"),
        QStringLiteral("7x"),
    };
    EXPECT_EQ(texts, expected);
}

TEST(SourceTextScan, FindsEveryLiteralOutsideComments) {
    // Comments, including a quote inside one, must yield nothing, and the quote in a character
    // literal must not open a string. The escaped quote comes back as a plain quote, and the two
    // adjacent pieces come back as one text.
    const std::string source = R"cpp(
        // "commented"
        const char c = '"';
        auto a = QStringLiteral("Dal " "gestore dei file");
        /* "also commented" */ f("x\"y", 'q');
    )cpp";
    std::vector<QString> texts;
    for (const test::SourceText& found : test::literalsInSource(source, "sample.cpp"))
        texts.push_back(found.text);
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Dal gestore dei file"),
                                           QStringLiteral("x\"y")}));
}

} // namespace
} // namespace vrix
