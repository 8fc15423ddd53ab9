/*
 * Checks how text() picks a legal document's Markdown file for a language from the folders a
 * ResourceLocator searches. English reads the -en variant and falls back to the plain file only
 * when that variant is absent, while Italian reads only the plain file. A missing or undecodable
 * file yields legalFallbackText(). The fixture writes files into a temporary folder and hands only
 * that folder to the locator, so each test sees just the files it wrote. Later tests pin the
 * fallback wording, the exact raw names of the enum, and that the shipped resources load in both
 * languages.
 */
#include "app/legal_document.h"
#include "app/product_info.h"
#include "localization/resource_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vrix {
namespace {

class LegalDocuments : public ::testing::Test {
protected:
    // Creates or overwrites the named file in the temporary folder. ASSERT_TRUE in a void helper
    // ends only this helper, so the calling test carries on after a failed open.
    void write(const char* name, const QByteArray& content) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The locator searches the temporary folder alone, so no shipped resource can answer a lookup
    // here.
    QString load(LegalDocument document, const char* language) const {
        return text(document, QString::fromUtf8(language), ResourceLocator({dir.path()}));
    }
    // Removed with its contents when the fixture is destroyed, so files never carry over between
    // tests.
    QTemporaryDir dir;
};

TEST_F(LegalDocuments, PicksTheFileByLanguage) {
    write("EULA.md", "# Contratto");
    write("EULA-en.md", "# Agreement");
    write("PRIVACY.md", "# Informativa");
    EXPECT_EQ(load(LegalDocument::eula, "en"), QStringLiteral("# Agreement"));
    EXPECT_EQ(load(LegalDocument::eula, "it"), QStringLiteral("# Contratto"));
    // No PRIVACY-en.md is written, so the English lookup takes the plain file.
    EXPECT_EQ(load(LegalDocument::privacy, "en"), QStringLiteral("# Informativa"))
        << "without an English variant the Italian text is shown";
    EXPECT_EQ(load(LegalDocument::privacy, "it"), QStringLiteral("# Informativa"));
}

TEST_F(LegalDocuments, ItalianNeverLooksAtTheEnglishVariant) {
    write("EULA-en.md", "# Agreement");
    // Only the English variant exists, and the Italian lookup still gives the fallback: the -en
    // file is never used in place of the plain one.
    EXPECT_EQ(load(LegalDocument::eula, "it"), legalFallbackText());
}

TEST_F(LegalDocuments, MissingOrUndecodableFilesGiveTheFallback) {
    EXPECT_EQ(load(LegalDocument::eula, "en"), legalFallbackText());
    EXPECT_EQ(load(LegalDocument::privacy, "it"), legalFallbackText());

    write("EULA.md", "# Contratto");
    // The variant exists but cannot be decoded, so the English lookup ends at the fallback rather
    // than reading EULA.md.
    write("EULA-en.md", "# Agreement \xC3\x28 broken");
    EXPECT_EQ(load(LegalDocument::eula, "en"), legalFallbackText())
        << "an unreadable English file does not fall back to the Italian one";
    // These bytes are refused as text as well, so the Italian lookup gives the fallback too.
    write("PRIVACY.md", "\xFF\xFE\x00\x00");
    EXPECT_EQ(load(LegalDocument::privacy, "it"), legalFallbackText());
}

TEST_F(LegalDocuments, KeepsTheTextExactly) {
    // Accented letters, bold, blank lines and a list check that the text comes back decoded as
    // UTF-8, with no trimming or Markdown processing.
    const QByteArray markdown = "# Titolo\n\n**Perché** conta: è così.\n\n- uno\n- due\n";
    write("PRIVACY.md", markdown);
    EXPECT_EQ(load(LegalDocument::privacy, "it"), QString::fromUtf8(markdown));
}

TEST(LegalDocument, FallbackNamesTheSupportAddress) {
    EXPECT_EQ(legalFallbackText(), QStringLiteral("Documento non disponibile. Scrivi a ") +
                                       QString::fromUtf8(product::supportEmail) +
                                       QStringLiteral("."));
}

TEST(LegalDocument, RawValuesAreExact) {
    EXPECT_EQ(fromRawValue<LegalDocument>("EULA"), LegalDocument::eula);
    EXPECT_EQ(fromRawValue<LegalDocument>("PRIVACY"), LegalDocument::privacy);
    // Matching is case-sensitive, so the lowercase spelling gives no value.
    EXPECT_EQ(fromRawValue<LegalDocument>("eula"), std::nullopt);
    EXPECT_EQ(allCases<LegalDocument>(),
              (std::array<LegalDocument, 2>{LegalDocument::eula, LegalDocument::privacy}));
}

TEST(LegalDocument, ShippedDocumentsLoadInBothLanguages) {
    // Reads the resources folder under VRIX_SOURCE_DIR, which holds the files that ship, rather
    // than a temporary one.
    const ResourceLocator shipped({QStringLiteral(VRIX_SOURCE_DIR "/resources")});
    for (LegalDocument document : allCases<LegalDocument>()) {
        const QString italian = text(document, QStringLiteral("it"), shipped);
        const QString english = text(document, QStringLiteral("en"), shipped);
        SCOPED_TRACE(std::string(rawValue(document)));
        EXPECT_NE(italian, legalFallbackText());
        EXPECT_NE(english, legalFallbackText());
        // Differing texts show that English did not fall back to the Italian file. Each text must
        // also open with a top-level Markdown heading.
        EXPECT_NE(italian, english);
        EXPECT_TRUE(italian.startsWith(QLatin1String("# ")));
        EXPECT_TRUE(english.startsWith(QLatin1String("# ")));
    }
}

} // namespace
} // namespace vrix
