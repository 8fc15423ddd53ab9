/*
 * Pins every fact tied to each OutputFormat: raw value, Italian title, file extension, symbol
 * name, short name, category, detail sentence, capability flags and media type. formatRows lists
 * the cases in declaration order, and the first test compares it index by index with allCases, so
 * adding, removing or reordering a case means editing the table too. Later tests check three
 * things: parsing refuses near-miss spellings, each flag holds for exactly its formats, and
 * categories keep the formats in that same order.
 */
#include "model/output_format.h"

#include <gtest/gtest.h>

namespace vrix {
namespace {

// One expected row per format. The string fields view literals, so they stay valid for the whole
// life of the static table.
struct FormatRow {
    OutputFormat format;
    std::string_view raw, title, extension, symbol, shortName;
    FormatCategory category;
};

// Row order must match OutputFormat's declaration order. pdfMerged shares the extension "pdf" with
// pdf, and animatedGIF shares "gif" with gif, so an extension alone does not identify a format.
const FormatRow formatRows[] = {
    {OutputFormat::png, "png", "PNG", "png", "photo", "PNG", FormatCategory::image},
    {OutputFormat::jpeg, "jpeg", "JPG", "jpg", "photo.fill", "JPG", FormatCategory::image},
    {OutputFormat::heic, "heic", "HEIC", "heic", "photo.fill", "HEIC", FormatCategory::image},
    {OutputFormat::tiff, "tiff", "TIFF", "tiff", "photo", "TIFF", FormatCategory::image},
    {OutputFormat::gif, "gif", "GIF", "gif", "photo.stack", "GIF", FormatCategory::image},
    {OutputFormat::bmp, "bmp", "BMP", "bmp", "photo", "BMP", FormatCategory::image},
    {OutputFormat::pdf, "pdf", "PDF", "pdf", "doc.richtext", "PDF", FormatCategory::document},
    {OutputFormat::pdfMerged, "pdfMerged", "PDF unico (unisci i file)", "pdf", "doc.on.doc",
     "PDF unico", FormatCategory::document},
    {OutputFormat::txt, "txt", "Testo semplice (TXT)", "txt", "doc.plaintext", "TXT",
     FormatCategory::document},
    {OutputFormat::rtf, "rtf", "Rich Text (RTF)", "rtf", "doc.text", "RTF",
     FormatCategory::document},
    {OutputFormat::docx, "docx", "Word (DOCX)", "docx", "doc.text.fill", "DOCX",
     FormatCategory::document},
    {OutputFormat::html, "html", "Pagina web (HTML)", "html", "globe", "HTML",
     FormatCategory::document},
    {OutputFormat::mp4, "mp4", "Video MP4", "mp4", "film", "MP4", FormatCategory::video},
    {OutputFormat::mov, "mov", "Video MOV (QuickTime)", "mov", "film", "MOV",
     FormatCategory::video},
    {OutputFormat::animatedGIF, "animatedGIF", "GIF animata (da video)", "gif", "photo.stack",
     "GIF animata", FormatCategory::video},
    {OutputFormat::m4a, "m4a", "Audio M4A (AAC)", "m4a", "waveform", "M4A", FormatCategory::audio},
    {OutputFormat::wav, "wav", "Audio WAV", "wav", "waveform.circle", "WAV", FormatCategory::audio},
    {OutputFormat::aiff, "aiff", "Audio AIFF", "aiff", "waveform.circle", "AIFF",
     FormatCategory::audio},
};

TEST(OutputFormat, EveryCaseInDeclarationOrderWithItsFacts) {
    const auto cases = allCases<OutputFormat>();
    // ASSERT ends the test on a count mismatch, so the indexed loop below never reads past either
    // sequence.
    ASSERT_EQ(cases.size(), std::size(formatRows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FormatRow& row = formatRows[i];
        // Tags every failure in this pass with the format's raw value.
        SCOPED_TRACE(std::string(row.raw));
        EXPECT_EQ(cases[i], row.format);
        EXPECT_EQ(rawValue(row.format), row.raw);
        EXPECT_EQ(fromRawValue<OutputFormat>(row.raw), row.format);
        EXPECT_EQ(title(row.format), row.title);
        EXPECT_EQ(fileExtension(row.format), row.extension);
        EXPECT_EQ(symbol(row.format), row.symbol);
        EXPECT_EQ(shortName(row.format), row.shortName);
        EXPECT_EQ(category(row.format), row.category);
    }
}

// Near misses include wrong case, an extension in place of the raw value, an empty string and a
// leading space. None is trimmed or folded.
TEST(OutputFormat, RawValuesAreCaseSensitiveCaseNames) {
    for (std::string_view text : {"JPEG", "jpg", "Png", "pdfmerged", "animatedgif", "", " png"})
        EXPECT_FALSE(fromRawValue<OutputFormat>(text).has_value()) << text;
}

// Checks a few sentences word for word, then requires every format to have a nonempty detail.
TEST(OutputFormat, DetailsAreTheItalianSentences) {
    EXPECT_EQ(detail(OutputFormat::png), "Senza perdita di qualità, supporta la trasparenza.");
    EXPECT_EQ(detail(OutputFormat::heic),
              "Qualità alta in file molto piccoli. È il formato di iPhone.");
    EXPECT_EQ(detail(OutputFormat::pdfMerged),
              "Unisce tutti i file in un solo PDF, nell'ordine dell'elenco (puoi trascinarli per "
              "riordinarli).");
    EXPECT_EQ(detail(OutputFormat::mp4), "Il video più compatibile: si apre ovunque. Puoi ridurre "
                                         "risoluzione e peso, scegliere H.264 o HEVC.");
    EXPECT_EQ(detail(OutputFormat::m4a),
              "Estrae o converte l'audio in AAC, il formato di iPhone e Musica. (MP3 non è "
              "disponibile.)");
    EXPECT_EQ(detail(OutputFormat::aiff), "Audio non compresso in formato Apple, come il WAV.");
    for (OutputFormat format : allCases<OutputFormat>())
        EXPECT_FALSE(detail(format).empty()) << rawValue(format);
}

// Each flag is compared both ways over all cases. It fails if a flag turns on for an extra format
// or turns off for a listed one. utType is present for image formats only.
TEST(OutputFormat, FlagsHoldForExactlyTheirFormats) {
    using F = OutputFormat;
    for (F format : allCases<F>()) {
        SCOPED_TRACE(std::string(rawValue(format)));
        EXPECT_EQ(supportsQuality(format), format == F::jpeg || format == F::heic);
        EXPECT_EQ(needsOpaqueBackground(format), format == F::jpeg || format == F::bmp);
        EXPECT_EQ(isPDF(format), format == F::pdf || format == F::pdfMerged);
        const bool media = format == F::mp4 || format == F::mov || format == F::animatedGIF ||
                           format == F::m4a || format == F::wav || format == F::aiff;
        EXPECT_EQ(isMedia(format), media);
        EXPECT_EQ(isImageFormat(format), category(format) == FormatCategory::image);
        EXPECT_EQ(utType(format).has_value(), isImageFormat(format));
    }
    EXPECT_EQ(utType(F::png), "image/png");
    EXPECT_EQ(utType(F::jpeg), "image/jpeg");
    EXPECT_EQ(utType(F::heic), "image/heic");
    EXPECT_EQ(utType(F::tiff), "image/tiff");
    EXPECT_EQ(utType(F::gif), "image/gif");
    EXPECT_EQ(utType(F::bmp), "image/bmp");
}

// Category raw values are the Italian section headings, not the case names, so "document" is
// refused while "Documenti" parses. formatsIn keeps the OutputFormat declaration order inside each
// category.
TEST(FormatCategory, SectionsInOrderWithTheirFormats) {
    using F = OutputFormat;
    EXPECT_EQ(allCases<FormatCategory>(),
              (std::array{FormatCategory::image, FormatCategory::document, FormatCategory::video,
                          FormatCategory::audio}));
    EXPECT_EQ(rawValue(FormatCategory::image), "Immagini");
    EXPECT_EQ(rawValue(FormatCategory::document), "Documenti");
    EXPECT_EQ(rawValue(FormatCategory::video), "Video");
    EXPECT_EQ(rawValue(FormatCategory::audio), "Audio");
    EXPECT_EQ(fromRawValue<FormatCategory>("Documenti"), FormatCategory::document);
    EXPECT_FALSE(fromRawValue<FormatCategory>("document").has_value());

    EXPECT_EQ(formatsIn(FormatCategory::image),
              (std::vector{F::png, F::jpeg, F::heic, F::tiff, F::gif, F::bmp}));
    EXPECT_EQ(formatsIn(FormatCategory::document),
              (std::vector{F::pdf, F::pdfMerged, F::txt, F::rtf, F::docx, F::html}));
    EXPECT_EQ(formatsIn(FormatCategory::video), (std::vector{F::mp4, F::mov, F::animatedGIF}));
    EXPECT_EQ(formatsIn(FormatCategory::audio), (std::vector{F::m4a, F::wav, F::aiff}));
}

} // namespace
} // namespace vrix
