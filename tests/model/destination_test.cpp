/*
 * Checks the destination model: each case's raw value, texts and symbol, how applyDestination
 * rewrites settings, which plan each destination picks for each file kind, and how plans compare.
 * Expected tables are written in the order allCases returns. The convert-plan test runs every
 * planned conversion back through unavailableReason with the settings that same destination
 * produces, so plan and compatibility rule must agree.
 */
#include "model/destination.h"

#include <gtest/gtest.h>

namespace vrix {
namespace {

using D = Destination;
using F = OutputFormat;

// Rows follow the order of allCases, and the size check stops the test before a short table could
// be read past its end.
TEST(Destination, CasesAndTexts) {
    struct Row {
        Destination destination;
        const char *raw, *title, *shortName, *symbol;
    };
    const Row rows[] = {
        {D::whatsapp, "whatsapp", "Per WhatsApp", "WhatsApp", "bubble.left.and.text.bubble.right"},
        {D::email, "email", "Per Email", "Email", "envelope"},
        {D::instagram, "instagram", "Per Instagram", "Instagram", "camera.aperture"},
        {D::print, "print", "Per la stampa", "Stampa", "printer"},
        {D::portal, "portal", "Per i portali", "Portali", "building.columns"},
        {D::clean, "clean", "Condividi pulito", "Pulito", "checkmark.shield"},
    };
    const auto cases = allCases<Destination>();
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(cases[i], rows[i].destination);
        EXPECT_EQ(rawValue(rows[i].destination), rows[i].raw);
        EXPECT_EQ(fromRawValue<Destination>(rows[i].raw), rows[i].destination);
        EXPECT_EQ(title(rows[i].destination), rows[i].title);
        EXPECT_EQ(shortName(rows[i].destination), rows[i].shortName);
        EXPECT_EQ(symbol(rows[i].destination), rows[i].symbol);
    }
    EXPECT_EQ(detail(D::whatsapp),
              "Foto in JPG nitide ma leggere, documenti in PDF. Senza posizione e dati nascosti.");
    EXPECT_EQ(detail(D::print), "Tutto in PDF su pagina A4, alla massima qualità.");
    EXPECT_EQ(detail(D::clean),
              "Stesso formato, ma senza posizione GPS, data, modello del telefono e autore.");
    // Raw values are matched exactly, so the capitalised spelling is not a case.
    EXPECT_FALSE(fromRawValue<Destination>("WhatsApp").has_value());
}

// Settings far from what any destination sets, so every replaced field shows.
ConversionSettings unusualBase() {
    ConversionSettings s;
    s.format = F::docx;
    s.image = {
        0.11, ResizeMode::percentage, 77, 13, true, MetadataMode::keep, BackgroundColor::black, 72,
        5};
    s.document = {
        Paper::letter, PageOrientation::landscape, MarginSize::wide, FontChoice::serif, 17,
        true,          ImagePageMode::fitImage};
    s.media = {VideoCodec::hevc, VideoSize::p480, true, 1, 2, 3, 4, 5};
    s.output = {DestinationMode::custom, "sub", "/out", "-x", ConflictPolicy::skip, "merged"};
    s.behavior = {true, false, 9};
    return s;
}

// Every destination rewrites the whole image block: the row's quality, resize mode, longest side,
// dpi and size cap, with the fourth field set to 50, the flag off, all metadata removed and a
// white background. Rows marked setsPage also set A4 paper, small margins and full-page images,
// leaving the rest of the document block as it was.
TEST(Destination, AppliedSettingsReplaceExactlyTheirFields) {
    struct Row {
        Destination destination;
        OutputFormat format;
        double quality;
        ResizeMode resize;
        int maxSide, dpi;
        long long maxKB;
        bool setsPage;
    };
    const Row rows[] = {
        {D::whatsapp, F::jpeg, 0.82, ResizeMode::longestSide, 1600, 150, 0, false},
        {D::email, F::jpeg, 0.80, ResizeMode::longestSide, 2048, 150, 2048, false},
        {D::instagram, F::jpeg, 0.90, ResizeMode::longestSide, 1080, 150, 0, false},
        {D::print, F::pdf, 0.92, ResizeMode::none, 2048, 300, 0, true},
        {D::portal, F::pdf, 0.80, ResizeMode::longestSide, 2480, 150, 1024, true},
        {D::clean, F::jpeg, 0.92, ResizeMode::none, 2048, 150, 0, false},
    };
    const ConversionSettings base = unusualBase();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.destination)));
        const ConversionSettings s = applyDestination(row.destination, base);

        ConversionSettings expected = base;
        expected.format = row.format;
        expected.image = {row.quality,
                          row.resize,
                          row.maxSide,
                          50,
                          false,
                          MetadataMode::removeAll,
                          BackgroundColor::white,
                          row.dpi,
                          row.maxKB};
        if (row.setsPage) {
            expected.document.paper = Paper::a4;
            expected.document.margins = MarginSize::small;
            expected.document.imagePage = ImagePageMode::fullPage;
        }
        // Comparing the blocks one by one first points a failure at the block that differs. The
        // last check then covers everything else.
        EXPECT_EQ(s.format, expected.format);
        EXPECT_EQ(s.image, expected.image);
        EXPECT_EQ(s.document, expected.document);
        EXPECT_EQ(s, expected); // media, output and behaviour kept whole
    }
}

TEST(Destination, PlansByKind) {
    const ItemPlan jpeg = ItemPlan::convert(F::jpeg);
    const ItemPlan pdf = ItemPlan::convert(F::pdf);
    const ItemPlan mp4 = ItemPlan::convert(F::mp4);
    const ItemPlan m4a = ItemPlan::convert(F::m4a);
    const ItemPlan clean = ItemPlan::clean();
    // Unavailable plans compare by reason, so these texts must match the model's own wording.
    const ItemPlan photosOnly = ItemPlan::unavailable("Per Instagram servono foto");
    const ItemPlan noPrint = ItemPlan::unavailable("Video e audio non si stampano");
    const ItemPlan unsupported = ItemPlan::unavailable("Tipo di file non supportato");

    // Columns: whatsapp, email, instagram, print, portal, clean.
    const std::pair<FileKind, std::array<ItemPlan, 6>> rows[] = {
        {FileKind::image, {jpeg, jpeg, jpeg, pdf, pdf, clean}},
        {FileKind::document, {pdf, pdf, photosOnly, pdf, pdf, clean}},
        {FileKind::pdf, {clean, pdf, jpeg, clean, pdf, clean}},
        {FileKind::video, {mp4, mp4, mp4, noPrint, noPrint, clean}},
        {FileKind::audio, {m4a, m4a, m4a, noPrint, noPrint, clean}},
        {FileKind::unsupported,
         {unsupported, unsupported, unsupported, unsupported, unsupported, unsupported}},
    };
    const auto destinations = allCases<Destination>();
    // Each row names a file kind and the plan expected for each destination in allCases order. For
    // example, a PDF under the first destination is only cleaned, while video and audio under
    // print and portal are refused.
    for (const auto& [kind, plans] : rows)
        for (std::size_t i = 0; i < destinations.size(); ++i) {
            SCOPED_TRACE(std::string(rawValue(kind)) + " under " +
                         std::string(rawValue(destinations[i])));
            EXPECT_EQ(plan(destinations[i], kind), plans[i]);
        }
}

TEST(Destination, EveryConvertPlanPassesTheRuleWithItsOwnSettings) {
    // These paths are indexed by the FileKind value, so they must follow the order of the FileKind
    // cases.
    const char* samplePath[] = {"/a/p.jpg", "/a/d.txt", "/a/f.pdf",
                                "/a/v.mov", "/a/s.mp3", "/a/z.zip"};
    for (Destination destination : allCases<Destination>()) {
        const ConversionSettings s = applyDestination(destination, ConversionSettings{});
        for (FileKind kind : allCases<FileKind>()) {
            const ItemPlan p = plan(destination, kind);
            if (p.kind != ItemPlan::Kind::convert)
                continue;
            SCOPED_TRACE(std::string(rawValue(kind)) + " under " +
                         std::string(rawValue(destination)));
            // The size-limit state comes from the destination's own settings. This matters where
            // the rule depends on it, as for a PDF turned into a PDF.
            EXPECT_FALSE(unavailableReason(p.format, samplePath[static_cast<int>(kind)],
                                           s.image.sizeLimitActive(), kind)
                             .has_value());
        }
    }
}

// Equality compares the kind and only the payload that kind uses: the format for convert, the
// reason for unavailable.
TEST(ItemPlan, EqualityLooksOnlyAtTheMeaningfulPayload) {
    EXPECT_EQ(ItemPlan::convert(F::png), ItemPlan::convert(F::png));
    EXPECT_NE(ItemPlan::convert(F::png), ItemPlan::convert(F::gif));
    EXPECT_EQ(ItemPlan::unavailable("a"), ItemPlan::unavailable("a"));
    EXPECT_NE(ItemPlan::unavailable("a"), ItemPlan::unavailable("b"));
    EXPECT_NE(ItemPlan::clean(), ItemPlan::convert(F::pdf));
    // An empty reason still differs from clean, because the kinds differ.
    EXPECT_NE(ItemPlan::unavailable(""), ItemPlan::clean());
    // A format left on a clean plan is ignored by the comparison.
    ItemPlan stray = ItemPlan::clean();
    stray.format = F::gif;
    EXPECT_EQ(stray, ItemPlan::clean());
}

} // namespace
} // namespace vrix
