/*
 * Checks the built-in preset list, Preset::summary and the JSON form of preset arrays. summary is
 * a one-line text joined with " · ", built from a preset's format and options. Which parts appear
 * depends on the format: quality for JPG and HEIC, size, gray and metadata for images, paper and
 * page numbers for PDFs, codec, size and audio for movies. withFormat gives a bare preset, so each
 * summary case changes only the options it is about. decodePresets fills missing optional parts
 * with defaults, but a single refused element makes it return nothing for the whole array.
 */
#include "model/preset.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace vrix {
namespace {

using nlohmann::json;
using F = OutputFormat;

// Pins the order, ids, names, symbols, formats and summaries of all nine built-ins.
TEST(Preset, BuiltInListWithItsValuesAndSummaries) {
    struct Row {
        const char *id, *name, *symbol;
        OutputFormat format;
        const char* summary;
    };
    const Row rows[] = {
        {"web", "Foto per il web", "globe", F::jpeg,
         "JPG · qualità 80% · max 2048 px · senza metadati"},
        {"share", "Foto da condividere", "paperplane", F::jpeg,
         "JPG · qualità 70% · max 1600 px · senza posizione"},
        {"iphone", "Foto iPhone in JPG", "iphone", F::jpeg, "JPG · qualità 90%"},
        {"thumbs", "Miniature PNG", "square.grid.2x2", F::png, "PNG · max 512 px"},
        {"scan", "Scansioni in un PDF", "doc.on.doc", F::pdfMerged, "PDF unico · A4"},
        {"document", "Documento in PDF", "doc.richtext", F::pdf, "PDF · A4 · numeri di pagina"},
        {"video-share", "Video da condividere", "film", F::mp4, "MP4 · H.264 · 1080p"},
        {"video-small", "Video più leggero (HEVC)", "arrow.down.right.and.arrow.up.left", F::mp4,
         "MP4 · HEVC · 1080p"},
        {"audio-extract", "Estrai l'audio", "waveform", F::m4a, "M4A"},
    };
    const auto& presets = Preset::builtIn();
    ASSERT_EQ(presets.size(), std::size(rows));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(presets[i].id, rows[i].id);
        EXPECT_EQ(presets[i].name, rows[i].name);
        EXPECT_EQ(presets[i].symbol, rows[i].symbol);
        EXPECT_EQ(presets[i].format, rows[i].format);
        EXPECT_EQ(presets[i].summary(), rows[i].summary);
    }
    // The same address on a second call shows that builtIn returns one shared list, so callers may
    // keep the reference.
    EXPECT_EQ(&Preset::builtIn(), &presets);
}

// For the built-ins checked here, each options object equals a default one except for the fields
// set below. The last preset sets nothing, and no built-in sets a size limit.
TEST(Preset, BuiltInsHoldDefaultsOutsideWhatTheySet) {
    const auto& p = Preset::builtIn();
    ImageOptions web;
    web.quality = 0.8;
    web.resizeMode = ResizeMode::longestSide;
    web.maxSide = 2048;
    web.metadata = MetadataMode::removeAll;
    EXPECT_EQ(p[0].image, web);
    ImageOptions share;
    share.quality = 0.7;
    share.resizeMode = ResizeMode::longestSide;
    share.maxSide = 1600;
    share.metadata = MetadataMode::removeLocation;
    EXPECT_EQ(p[1].image, share);
    ImageOptions thumbs;
    thumbs.resizeMode = ResizeMode::longestSide;
    thumbs.maxSide = 512;
    EXPECT_EQ(p[3].image, thumbs);
    DocumentOptions scan;
    scan.imagePage = ImagePageMode::fullPage;
    EXPECT_EQ(p[4].document, scan);
    MediaOptions small;
    small.codec = VideoCodec::hevc;
    small.size = VideoSize::p1080;
    EXPECT_EQ(p[7].media, small);
    EXPECT_EQ(p[8].image, ImageOptions{});
    EXPECT_EQ(p[8].document, DocumentOptions{});
    EXPECT_EQ(p[8].media, MediaOptions{});
    for (const Preset& preset : p)
        EXPECT_EQ(preset.image.maxKB, 0) << preset.id;
}

// None of the summaries below contains the id or name, so only the format and later edits shape
// the text.
Preset withFormat(OutputFormat format) {
    Preset preset;
    preset.id = "x";
    preset.name = "x";
    preset.format = format;
    return preset;
}

TEST(Preset, SummaryParts) {
    struct Case {
        const char* label;
        Preset preset;
        const char* summary;
    };
    std::vector<Case> cases;
    // edit is a generic lambda taking Preset&, so each case writes only the fields it changes. The
    // finished preset is stored by value in Case.
    auto add = [&](const char* label, OutputFormat format, auto edit, const char* summary) {
        Preset preset = withFormat(format);
        edit(preset);
        cases.push_back({label, preset, summary});
    };
    // 0.555 has no exact double, yet the expected text rounds its half up to 56. 0.125 is exact,
    // and 12.5 goes away from zero to 13 rather than to even 12.
    add(
        "half rounds up past the float error", F::heic, [](Preset& p) { p.image.quality = 0.555; },
        "HEIC · qualità 56%");
    add(
        "exact half away from zero", F::heic, [](Preset& p) { p.image.quality = 0.125; },
        "HEIC · qualità 13%");
    add(
        "full quality", F::jpeg, [](Preset& p) { p.image.quality = 1; }, "JPG · qualità 100%");
    // Percentage resizing shows a bare percentage, and grayscale adds "bianco e nero".
    add(
        "percentage with gray", F::png,
        [](Preset& p) {
            p.image.resizeMode = ResizeMode::percentage;
            p.image.percentage = 75;
            p.image.grayscale = true;
        },
        "PNG · 75% · bianco e nero");
    // With page numbers off, that part is left out. Letter paper shows its Italian label.
    add(
        "letter without numbers", F::pdf, [](Preset& p) { p.document.paper = Paper::letter; },
        "PDF · Lettera (USA)");
    add(
        "merged on A5 with numbers", F::pdfMerged,
        [](Preset& p) {
            p.document.paper = Paper::a5;
            p.document.pageNumbers = true;
        },
        "PDF unico · A5 · numeri di pagina");
    add(
        "plain text", F::txt, [](Preset&) {}, "TXT");
    // Text formats show no image or document part, even when those options are set.
    add(
        "text ignores metadata and paper", F::docx,
        [](Preset& p) {
            p.image.metadata = MetadataMode::removeAll;
            p.document.pageNumbers = true;
        },
        "DOCX");
    // animatedGIF is in the video category, but its summary takes the image size and gray parts.
    // It shows no metadata, codec, size or audio part.
    add(
        "animated GIF has no codec, size or audio", F::animatedGIF,
        [](Preset& p) {
            p.media = {VideoCodec::hevc, VideoSize::uhd, true, 0, 0, 480, 10, 6};
            p.image.resizeMode = ResizeMode::longestSide;
            p.image.maxSide = 640;
            p.image.grayscale = true;
            p.image.metadata = MetadataMode::removeAll;
        },
        "GIF animata · max 640 px · bianco e nero");
    // uhd appears as "4K (3840 px)", and removeAudio adds "senza audio".
    add(
        "movie with every media part", F::mov,
        [](Preset& p) { p.media = {VideoCodec::hevc, VideoSize::uhd, true, 0, 0, 480, 10, 6}; },
        "MOV · HEVC · 4K (3840 px) · senza audio");
    add(
        "movie sizes", F::mp4, [](Preset& p) { p.media.size = VideoSize::p540; },
        "MP4 · H.264 · 540p");
    add(
        "audio ignores media", F::wav, [](Preset& p) { p.media.codec = VideoCodec::hevc; }, "WAV");
    // A still GIF is an image format, so its metadata part is kept.
    add(
        "gif image keeps metadata part", F::gif,
        [](Preset& p) { p.image.metadata = MetadataMode::removeLocation; },
        "GIF · senza posizione");
    // Large numbers are printed without thousands separators.
    add(
        "large numbers without grouping", F::bmp,
        [](Preset& p) {
            p.image.resizeMode = ResizeMode::longestSide;
            p.image.maxSide = 123456;
        },
        "BMP · max 123456 px");
    for (const Case& c : cases)
        EXPECT_EQ(c.preset.summary(), c.summary) << c.label;
}

// A quality whose percentage is not finite or is outside the integer range leaves the quality part
// out. 1e16 × 100 = 1e18 is below the signed 64-bit maximum of about 9.22e18, so it prints in
// full. 1e300 and −1e17 × 100 = −1e19 are beyond that range.
TEST(Preset, SummaryLeavesOutAQualityWithNoPercentage) {
    for (double quality :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e300, -1e17}) {
        Preset preset = withFormat(F::jpeg);
        preset.image.quality = quality;
        preset.image.metadata = MetadataMode::removeAll;
        EXPECT_EQ(preset.summary(), "JPG · senza metadati") << quality;
    }
    Preset big = withFormat(F::heic);
    big.image.quality = 1e16; // still within the integer range
    EXPECT_EQ(big.summary(), "HEIC · qualità 1000000000000000000%");
}

// Each stored preset has seven keys: id, name, symbol, format, image, document and media. The
// format is stored by raw value. An empty array decodes to an empty vector, not to nothing.
TEST(PresetJson, RoundTripsWithAllSevenKeys) {
    const std::string text = encodePresets(Preset::builtIn());
    const json stored = json::parse(text);
    ASSERT_EQ(stored.size(), 9u);
    for (const json& preset : stored)
        EXPECT_EQ(preset.size(), 7u);
    EXPECT_EQ(stored[4]["format"], "pdfMerged");
    EXPECT_EQ(decodePresets(text), Preset::builtIn());
    EXPECT_EQ(decodePresets("[]"), std::vector<Preset>{});
}

// Only id, name and format are required. A missing or null symbol becomes "star", null option
// objects take defaults and unknown keys are ignored. A negative maxKB reads as 0 (no limit) while
// the other keys in that image object keep their values.
TEST(PresetJson, OptionalPartsTakeDefaults) {
    const auto presets = decodePresets(
        R"([{"id":"u1","name":"Mio","format":"png"},
            {"id":"u2","name":"Altro","format":"heic","symbol":null,"image":{"maxKB":-3,
             "quality":0.5},"document":null,"media":null,"extra":{"x":1}}])");
    ASSERT_TRUE(presets.has_value());
    ASSERT_EQ(presets->size(), 2u);
    Preset first = withFormat(F::png);
    first.id = "u1";
    first.name = "Mio";
    EXPECT_EQ((*presets)[0], first);
    EXPECT_EQ((*presets)[0].symbol, "star");
    EXPECT_EQ((*presets)[1].symbol, "star");
    EXPECT_EQ((*presets)[1].image.maxKB, 0);
    EXPECT_EQ((*presets)[1].image.quality, 0.5);
}

// Each case puts a valid preset before a refused one, showing that the valid element is dropped
// along with the rest.
TEST(PresetJson, OneRefusedPresetLosesTheWholeArray) {
    const json good = toJson(Preset::builtIn()[5]);
    auto edited = [&](auto edit) {
        json bad = good;
        edit(bad);
        return json::array({good, bad}).dump();
    };
    // Ids must be strings. Option objects that are present need every key with its exact type, so
    // an integer field refuses 2.0. Text nested 100000 deep or holding 9 MiB of whitespace is
    // refused outright.
    const std::pair<const char*, std::string> cases[] = {
        {"no name", edited([](json& p) { p.erase("name"); })},
        {"no id", edited([](json& p) { p.erase("id"); })},
        {"null id", edited([](json& p) { p["id"] = nullptr; })},
        {"numeric id", edited([](json& p) { p["id"] = 7; })},
        {"no format", edited([](json& p) { p.erase("format"); })},
        {"unknown format", edited([](json& p) { p["format"] = "jpg"; })},
        {"symbol not a string", edited([](json& p) { p["symbol"] = false; })},
        {"document without pageNumbers",
         edited([](json& p) { p["document"].erase("pageNumbers"); })},
        {"media missing a key", edited([](json& p) { p["media"].erase("gifFPS"); })},
        {"image with a bad type", edited([](json& p) { p["image"]["maxSide"] = 2.0; })},
        {"image not an object", edited([](json& p) { p["image"] = json::array(); })},
        {"element not an object", json::array({good, "web"}).dump()},
        {"not an array", good.dump()},
        {"null", "null"},
        {"truncated", json::array({good}).dump().substr(0, 80)},
        {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
        {"too large", "[" + std::string(9 * 1024 * 1024, ' ') + "]"},
    };
    // Control case: the same good preset twice decodes, so each failure below comes from its own
    // edit.
    EXPECT_TRUE(decodePresets(json::array({good, good}).dump()).has_value());
    for (const auto& [label, text] : cases)
        EXPECT_FALSE(decodePresets(text).has_value()) << label;
}

} // namespace
} // namespace vrix
