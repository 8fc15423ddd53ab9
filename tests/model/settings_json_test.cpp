/*
 * Checks encodeSettings and decodeSettings, the compact JSON text of ConversionSettings.
 * fullSettings gives a stored value with every key, and most tests change one key and read it back
 * through decode. Top-level keys and the image object are lenient: missing or null keys take
 * defaults and unknown keys are ignored. document, media, output and behavior are strict: when
 * present, each needs every key, except the optional folder path, with the right type. A wrong
 * type, unknown case, out-of-range number, or malformed, too deep or too large text makes the read
 * return nothing rather than a partial value.
 */
#include "model/conversion_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vrix {
namespace {

using nlohmann::json;

// A complete stored value with every key, to be edited by each case.
json fullSettings() {
    // Encoding the defaults gives every key, which strict-object tests need before deleting one.
    return json::parse(encodeSettings(ConversionSettings{}));
}

// Serialises the edited json again, so tests go through the same text decoder as stored settings.
std::optional<ConversionSettings> decode(const json& value) {
    return decodeSettings(value.dump());
}

// Every field differs from its default, so a round trip shows that none is dropped or reset. The
// folder path has a non-ASCII letter and the merged name has quotes, so string escaping is
// covered.
ConversionSettings customised() {
    ConversionSettings s;
    s.format = OutputFormat::heic;
    s.image = {0.5,
               ResizeMode::percentage,
               999,
               33,
               true,
               MetadataMode::removeLocation,
               BackgroundColor::black,
               300,
               1500};
    s.document = {
        Paper::letter, PageOrientation::landscape, MarginSize::wide, FontChoice::monospaced, 10.5,
        true,          ImagePageMode::fullPage};
    s.media = {VideoCodec::hevc, VideoSize::p720, true, 1.25, 9.5, 320, 15, 3.5};
    s.output = {DestinationMode::custom, "Uscita",           "/home/u/Uscite è", "-small",
                ConflictPolicy::skip,    "Tutto \"insieme\""};
    s.behavior = {true, false, 12};
    return s;
}

// The lenient cases below expect missing keys to read as exactly these values.
TEST(SettingsJson, DefaultsAreTheDocumentedValues) {
    const ConversionSettings s;
    EXPECT_EQ(s.format, OutputFormat::pdf);
    EXPECT_EQ(s.image, (ImageOptions{0.85, ResizeMode::none, 2048, 50, false, MetadataMode::keep,
                                     BackgroundColor::white, 150, 0}));
    EXPECT_EQ(s.document,
              (DocumentOptions{Paper::a4, PageOrientation::portrait, MarginSize::normal,
                               FontChoice::system, 12.0, false, ImagePageMode::fitImage}));
    EXPECT_EQ(s.media,
              (MediaOptions{VideoCodec::h264, VideoSize::original, false, 0, 0, 480, 10, 6.0}));
    EXPECT_EQ(s.output.destination, DestinationMode::sameFolder);
    EXPECT_EQ(s.output.subfolderName, "Zaduravoti");
    EXPECT_FALSE(s.output.customFolderPath.has_value());
    EXPECT_EQ(s.output.suffix, "");
    EXPECT_EQ(s.output.conflict, ConflictPolicy::rename);
    EXPECT_EQ(s.output.mergedName, "Documento unito");
    EXPECT_EQ(s.behavior, (BehaviorOptions{false, true, 4}));
}

// Compact output has no newlines and no space after colons. maxSide must stay a JSON integer,
// because the decoder refuses 2.0 for integer fields.
TEST(SettingsJson, WritesEveryKeyCompactly) {
    const std::string text = encodeSettings(customised());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    const json stored = json::parse(text);
    EXPECT_EQ(stored["format"], "heic");
    EXPECT_EQ(stored["image"].size(), 9u);
    EXPECT_EQ(stored["image"]["resizeMode"], "percentage");
    EXPECT_EQ(stored["image"]["maxKB"], 1500);
    EXPECT_TRUE(stored["image"]["maxSide"].is_number_integer());
    EXPECT_EQ(stored["document"].size(), 7u);
    EXPECT_EQ(stored["document"]["imagePage"], "fullPage");
    EXPECT_EQ(stored["media"].size(), 8u);
    EXPECT_EQ(stored["media"]["size"], "p720");
    EXPECT_EQ(stored["output"].size(), 6u);
    EXPECT_EQ(stored["output"]["customFolderPath"], "/home/u/Uscite è");
    EXPECT_EQ(stored["behavior"].size(), 3u);
    EXPECT_EQ(stored["behavior"]["maxConcurrent"], 12);
}

// Both the default and the fully customised settings survive encode then decode unchanged.
TEST(SettingsJson, RoundTrips) {
    EXPECT_EQ(decodeSettings(encodeSettings(ConversionSettings{})), ConversionSettings{});
    EXPECT_EQ(decodeSettings(encodeSettings(customised())), customised());
}

// An absent path is written by leaving the key out. A null path read back is also absent, while an
// empty string counts as a present path.
TEST(SettingsJson, AbsentFolderPathIsLeftOutAndReadBackAbsent) {
    ConversionSettings s;
    s.output.destination = DestinationMode::custom;
    const json stored = json::parse(encodeSettings(s));
    EXPECT_FALSE(stored["output"].contains("customFolderPath"));
    const auto back = decodeSettings(stored.dump());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);

    json withNull = stored;
    withNull["output"]["customFolderPath"] = nullptr;
    ASSERT_TRUE(decode(withNull));
    EXPECT_FALSE(decode(withNull)->output.customFolderPath.has_value());
}

// A null top-level object reads as its default. maxKB of −5 and of 0 both read as 0, meaning no
// limit. A JSON integer 1 reads as quality 1.0. Unknown keys at any level are ignored.
TEST(SettingsJson, LenientObjectsFillMissingKeysWithDefaults) {
    struct Case {
        const char* text;
        ConversionSettings expected;
    };
    ConversionSettings png;
    png.format = OutputFormat::png;
    ConversionSettings limit300;
    limit300.image.maxKB = 300;
    ConversionSettings gray;
    gray.image.grayscale = true;
    gray.image.quality = 1.0;
    const Case cases[] = {
        {"{}", ConversionSettings{}},
        {R"({"format":"png"})", png},
        {R"({"format":null,"image":null,"document":null,"media":null,"output":null,
             "behavior":null})",
         ConversionSettings{}},
        {R"({"image":{"maxKB":-5}})", ConversionSettings{}},
        {R"({"image":{"maxKB":0}})", ConversionSettings{}},
        {R"({"image":{"maxKB":300}})", limit300},
        {R"({"image":{"quality":1,"grayscale":true,"maxSide":null}})", gray},
        {R"({"somethingNew":[1,2,{"x":null}],"image":{"futureKey":"x"}})", ConversionSettings{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = decodeSettings(c.text);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.expected);
    }
}

// For each strict object, deleting any one key or setting it to null fails the read.
// customFolderPath is not listed because it is optional.
TEST(SettingsJson, StrictObjectsNeedEveryKey) {
    const std::pair<const char*, std::vector<const char*>> objects[] = {
        {"document",
         {"paper", "orientation", "margins", "font", "fontSize", "pageNumbers", "imagePage"}},
        {"media",
         {"codec", "size", "removeAudio", "trimStart", "trimEnd", "gifWidth", "gifFPS",
          "gifSeconds"}},
        {"output", {"destination", "subfolderName", "suffix", "conflict", "mergedName"}},
        {"behavior", {"revealInFinder", "playSound", "maxConcurrent"}},
    };
    for (const auto& [object, keys] : objects)
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(object) + "." + key);
            json missing = fullSettings();
            missing[object].erase(key);
            EXPECT_FALSE(decode(missing).has_value());
            json null = fullSettings();
            null[object][key] = nullptr;
            EXPECT_FALSE(decode(null).has_value());
        }
    // A whole strict object may be missing; an object with one key may not.
    EXPECT_EQ(decodeSettings(R"({"format":"txt"})")->document, DocumentOptions{});
    EXPECT_FALSE(decodeSettings(R"({"document":{"paper":"a5"}})").has_value());
}

// Each case overwrites one key of a complete stored value. 2147483648 is one past INT_MAX and
// −2147483649 one below INT_MIN. Booleans refuse 1 and "true", enum strings must be exact case
// names, and string fields refuse null.
TEST(SettingsJson, WrongTypesOrUnknownCasesFailTheWholeRead) {
    struct Case {
        const char* object; // nullptr: the settings object itself
        const char* key;
        json value;
    };
    const Case cases[] = {
        {nullptr, "format", "jpg"},
        {nullptr, "format", "PNG"},
        {nullptr, "format", 3},
        {nullptr, "image", "none"},
        {nullptr, "document", json::array()},
        {"image", "quality", "0.8"},
        {"image", "quality", true},
        {"image", "resizeMode", "LongestSide"},
        {"image", "maxSide", 1.5},
        {"image", "maxSide", 2.0}, // integer fields take JSON integers only
        {"image", "maxSide", "2048"},
        {"image", "maxSide", true},
        {"image", "maxSide", 2147483648LL}, // beyond int
        {"image", "percentage", -2147483649LL},
        {"image", "pdfDPI", 18446744073709551615ULL},
        {"image", "grayscale", 1},
        {"image", "grayscale", "true"},
        {"image", "metadata", "removeGPS"},
        {"image", "background", "gray"},
        {"image", "maxKB", 300.0},
        {"image", "maxKB", 9007199254740992LL}, // 2^53 kilobytes: no budget may overflow
        {"image", "maxKB", 18446744073709551615ULL},
        {"document", "paper", "A4"},
        {"document", "fontSize", "12"},
        {"document", "pageNumbers", 0},
        {"media", "gifFPS", 10.0},
        {"media", "trimEnd", json::object()},
        {"media", "size", "1080p"},
        {"output", "customFolderPath", 5},
        {"output", "suffix", nullptr},
        {"output", "conflict", "replace"},
        {"behavior", "maxConcurrent", 4.5},
        {"behavior", "playSound", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object ? c.object : "settings") + "." + c.key + " = " +
                     c.value.dump());
        json stored = fullSettings();
        (c.object ? stored[c.object] : stored)[c.key] = c.value;
        EXPECT_FALSE(decode(stored).has_value());
    }
}

// The bounds themselves pass: maxKB 2^53−1, maxSide INT_MAX and percentage INT_MIN. Real fields
// accept JSON integers, though integer fields do not accept reals.
TEST(SettingsJson, NumberEdgesThatAreAccepted) {
    json stored = fullSettings();
    stored["image"]["maxKB"] = 9007199254740991LL; // 2^53 - 1
    stored["image"]["maxSide"] = 2147483647;
    stored["image"]["percentage"] = -2147483648LL;
    stored["document"]["fontSize"] = 14; // a real field takes an integer
    const auto decoded = decode(stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->image.maxKB, 9007199254740991LL);
    EXPECT_EQ(decoded->image.maxSide, 2147483647);
    EXPECT_EQ(decoded->image.percentage, -2147483648LL);
    EXPECT_EQ(decoded->document.fontSize, 14.0);
}

// Refused texts include empty or non-object input, syntax errors, trailing text, 1e400 (beyond
// double), a NaN literal, a cut-off escape and bytes that are not UTF-8. Also refused are arrays
// 100000 deep and objects 50000 deep. hugeValid is well-formed apart from its 9 MiB suffix, so
// only its size refuses it.
TEST(SettingsJson, BadStoredTextGivesNothing) {
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    std::string deepObjects;
    for (int i = 0; i < 50000; ++i)
        deepObjects += R"({"image":)";
    std::string hugeValid = R"({"output":{"destination":"sameFolder","subfolderName":"x",)"
                            R"("suffix":")" +
                            std::string(9 * 1024 * 1024, 'a') +
                            R"(","conflict":"rename","mergedName":"m"}})";
    std::string hugeGarbage(3 * 1024 * 1024, '{');
    const std::string cases[] = {
        "",
        " ",
        "null",
        "[]",
        "\"pdf\"",
        "42",
        "{",
        R"({"format":"png")",
        R"({"format":"png"} trailing)",
        R"({"image":{"quality":1e400}})",
        R"({"image":{"quality":NaN}})",
        R"({"format":"p\u00)",
        std::string(R"({"output":{"suffix":")") + "\xff\xfe" + R"("}})",
        deep,
        deepObjects,
        hugeValid,
        hugeGarbage,
    };
    for (const std::string& text : cases) {
        // Shortens the trace, since some cases are megabytes long.
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_FALSE(decodeSettings(text).has_value());
    }
}

// The depth cap also covers keys the decoder ignores. The object plus 20 arrays is 21 levels and
// passes; with 40 arrays it is 41 levels and fails.
TEST(SettingsJson, NestingIsCappedEvenUnderUnknownKeys) {
    auto nested = [](int depth) {
        return R"({"future":)" + std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']') + "}";
    };
    EXPECT_TRUE(decodeSettings(nested(20)).has_value());
    EXPECT_FALSE(decodeSettings(nested(40)).has_value());
}

// The bytes 0xff 0xfe are not valid UTF-8. nlohmann's dump throws on them by default, so encoding
// must handle them and still give text that decodes.
TEST(SettingsJson, FolderPathThatIsNotUtf8StillEncodes) {
    ConversionSettings s;
    s.output.customFolderPath = std::string("/media/\xff\xfe");
    std::string text;
    EXPECT_NO_THROW(text = encodeSettings(s));
    EXPECT_TRUE(decodeSettings(text).has_value());
}

// Changes one field in a different sub-object each time. An empty folder path is unequal to an
// absent one.
TEST(SettingsJson, EqualityComparesEveryField) {
    ConversionSettings a;
    ConversionSettings b;
    b.behavior.playSound = false;
    EXPECT_NE(a, b);
    b = a;
    b.image.maxKB = 1;
    EXPECT_NE(a, b);
    b = a;
    b.output.customFolderPath = "";
    EXPECT_NE(a, b);
}

} // namespace
} // namespace vrix
