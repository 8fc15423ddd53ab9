/*
 * Tests for mergeIntoPDF, which joins PDFs, images and text documents into one PDF. The tests
 * check page order and count, output naming and destination, conflict policies, protection of the
 * sources, and the error kinds that abort a merge without output. Each test clears the shared
 * PathReservations and starts from three sources written into a fresh TempDir.
 */
#include "engine/conversion_error.h"
#include "engine/merge_pdf.h"
#include "engine/output_paths.h"
#include "support/conversion_errors.h"
#include "support/conversion_fixtures.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::fixtures;

namespace {

// Counts pages with QPDF, which throws if the file is not a readable PDF.
int pageCount(const fs::path& pdf) {
    QPDF document;
    document.processFile(pdf.c_str());
    return static_cast<int>(QPDFPageDocumentHelper(document).getAllPages().size());
}

// Runs a merge that is expected to throw and returns the kind of ConversionError it raised.
ConversionError::Kind failureOf(const std::vector<MergeSource>& files,
                                const ConversionSettings& settings = {}) {
    return vrix::testing::errorOf([&] { mergeIntoPDF(files, settings); });
}

class MergePDFTest : public ::testing::Test {
protected:
    // Fresh sources per test: a 300x400 PNG, a two-line text letter and a 3-page PDF.
    void SetUp() override {
        PathReservations::shared().clear();
        writePNG(folder / "Scansione.png", 300, 400);
        writeFile(folder / "Lettera.txt", "Gentile cliente,\nsaluti.\n");
        writeTextPDF(folder / "Allegato.pdf", 3);
    }
    TempDir folder;
};

TEST_F(MergePDFTest, EveryKindContributesItsPagesInListOrder) {
    const std::vector<MergeSource> files = {
        {folder / "Allegato.pdf", FileKind::pdf},
        {folder / "Scansione.png", FileKind::image},
        {folder / "Lettera.txt", FileKind::document},
    };
    const fs::path merged = mergeIntoPDF(files, {});
    EXPECT_EQ(merged, folder / "Documento unito.pdf");
    // The PDF adds its 3 pages, while the image and the letter add one page each.
    EXPECT_EQ(pageCount(merged), 3 + 1 + 1);

    // The text of each source stands on its page, in order.
    const std::string text = commandOutput("pdftotext -layout " + quoted(merged) + " -");
    const auto third = text.find("Pagina 3");
    const auto letter = text.find("Gentile cliente");
    ASSERT_NE(third, std::string::npos);
    ASSERT_NE(letter, std::string::npos);
    EXPECT_LT(third, letter);
}

TEST_F(MergePDFTest, NameFolderAndConflictPolicy) {
    const std::vector<MergeSource> files = {{folder / "Scansione.png", FileKind::image}};
    ConversionSettings settings;
    settings.output.mergedName = "  \n";
    // A name made only of whitespace falls back to the default name, and a second merge is
    // numbered.
    EXPECT_EQ(mergeIntoPDF(files, settings), folder / "Documento unito.pdf");
    EXPECT_EQ(mergeIntoPDF(files, settings), folder / "Documento unito 2.pdf");

    settings.output.mergedName = "Pratica";
    settings.output.destination = DestinationMode::subfolder;
    EXPECT_EQ(mergeIntoPDF(files, settings), folder / "Zaduravoti" / "Pratica.pdf");

    // Earlier reservations are dropped so that only the file now on disk can cause the conflict.
    PathReservations::shared().clear();
    settings.output.conflict = ConflictPolicy::skip;
    EXPECT_EQ(failureOf(files, settings), ConversionError::Kind::skipped);

    const TempDir custom;
    settings.output.destination = DestinationMode::custom;
    settings.output.customFolderPath = custom.path().string();
    // A custom destination writes straight into the given folder.
    EXPECT_EQ(mergeIntoPDF(files, settings), custom / "Pratica.pdf");
}

TEST_F(MergePDFTest, NeverReplacesAnyOfItsSources) {
    // The merged name is the second source's own name, and the policy says overwrite.
    const std::string before = readFile(folder / "Allegato.pdf");
    ConversionSettings settings;
    settings.output.mergedName = "Allegato";
    settings.output.conflict = ConflictPolicy::overwrite;
    const std::vector<MergeSource> files = {
        {folder / "Scansione.png", FileKind::image},
        {folder / "Allegato.pdf", FileKind::pdf},
    };
    // The merged output would replace a source, so it is numbered even under overwrite, and the
    // source bytes stay the same.
    EXPECT_EQ(mergeIntoPDF(files, settings), folder / "Allegato 2.pdf");
    EXPECT_EQ(readFile(folder / "Allegato.pdf"), before);
}

TEST_F(MergePDFTest, FailuresEndTheWholeMergeWithoutOutput) {
    writeFile(folder / "Rotto.pdf", "%PDF-1.7 niente di utile");
    writeLockedCopy(folder / "Allegato.pdf", folder / "Chiuso.pdf");
    // Covers an empty list, a locked PDF, a broken PDF after a good image, and a missing file.
    // Each aborts the merge with its own kind.
    EXPECT_EQ(failureOf({}), ConversionError::Kind::nothingToMerge);
    EXPECT_EQ(failureOf({{folder / "Chiuso.pdf", FileKind::pdf}}), ConversionError::Kind::locked);
    EXPECT_EQ(failureOf({{folder / "Scansione.png", FileKind::image},
                         {folder / "Rotto.pdf", FileKind::pdf}}),
              ConversionError::Kind::cannotRead);
    EXPECT_EQ(failureOf({{folder / "Manca.png", FileKind::image}}),
              ConversionError::Kind::cannotRead);
    // Failed merges, including the one that had already read a valid image, leave no default-named
    // output behind.
    EXPECT_FALSE(fs::exists(folder / "Documento unito.pdf"));
}

} // namespace
