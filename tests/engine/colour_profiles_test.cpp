// Photos keep their colours through every output: the mean colour of the output, read
// colour-managed, stays within ΔE 2 of the source's, read the same way. Sources are made here
// in profiles built with lcms2 (and, for CMYK, the profile ghostscript installs).

#include "engine/clean_copy.h"
#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/pdf_pages.h"
#include "platform/image/colour_profile.h"
#include "platform/image/heic_encoder.h"
#include "platform/image/srgb_conversion.h"
#include "support/image_fixtures.h"

#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <map>
#include <optional>
#include <random>
#include <vips/vips8>

namespace vrix {
namespace {

namespace fs = std::filesystem;
using testing::makeTempFolder;
using testing::readFile;
using testing::writeFile;
using vips::VImage;

const fs::path ghostscriptCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::string savedProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A matrix-and-curves RGB profile of the given primaries and tone curve, D65 white.
std::string rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve,
                       cmsProfileClassSignature kind = cmsSigDisplayClass) {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetDeviceClass(profile, kind);
    return savedProfile(profile);
}

// Adobe RGB (1998): its primaries and a 2.2 gamma.
std::string adobeRgb() {
    return rgbProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                      cmsBuildGamma(nullptr, 563.0 / 256.0));
}

// A camera's own characterisation: primaries of no standard space, input class.
std::string cameraProfile() {
    return rgbProfile({{0.66, 0.33, 1}, {0.24, 0.69, 1}, {0.14, 0.07, 1}},
                      cmsBuildGamma(nullptr, 2.2), cmsSigInputClass);
}

// Display P3: P3 primaries, sRGB's tone curve.
std::string displayP3() {
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return rgbProfile({{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}},
                      cmsBuildParametricToneCurve(nullptr, 4, srgbCurve));
}

std::string greyGamma18() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return savedProfile(profile);
}

// Adobe RGB without its red colorant: lcms2 reads it, but nothing can convert through it.
std::string brokenProfile() {
    const std::string whole = adobeRgb();
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(whole.data(), static_cast<cmsUInt32Number>(whole.size()));
    cmsWriteTag(profile, cmsSigRedColorantTag, nullptr);
    return savedProfile(profile);
}

std::string srgbProfile() {
    return savedProfile(cmsCreate_sRGBProfile());
}

// An RGB profile described by a colour lookup table (as sRGB's v4 "preference" profile is)
// instead of colorants and tone curves: the table is sampled from sRGB to Lab.
std::string lutProfile() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1); // a lut16 table, which lcms2 writes without curves
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* transform) -> cmsInt32Number {
            cmsDoTransform(transform, in, out, 1);
            return TRUE;
        },
        toLab, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return savedProfile(profile);
}

// Patches of mid and strong colours, the numbers the source stores; all of them within sRGB's
// gamut also in Adobe RGB and Display P3, so a correct conversion keeps the mean colour.
VImage patches() {
    initializeImaging();
    constexpr std::array<std::array<unsigned char, 3>, 8> colours{{{77, 48, 44},
                                                                   {235, 204, 111},
                                                                   {62, 42, 35},
                                                                   {70, 140, 80},
                                                                   {180, 60, 60},
                                                                   {60, 80, 160},
                                                                   {150, 150, 150},
                                                                   {240, 240, 230}}};
    return testing::makeImage(256, 192, 3,
                              [&](int x, int y) {
                                  const auto& c =
                                      colours[static_cast<std::size_t>((x / 64) + 4 * (y / 96))];
                                  return std::vector<unsigned char>{c[0], c[1], c[2]};
                              })
        .vips();
}

VImage withProfile(VImage pixels, const std::string& icc) {
    pixels = pixels.copy();
    if (icc.empty())
        pixels.remove(VIPS_META_ICC_NAME);
    else
        vips_image_set_blob_copy(pixels.get_image(), VIPS_META_ICC_NAME, icc.data(), icc.size());
    return pixels;
}

// The picture saved by libvips with its profile and a camera make, so clean copies re-encode it.
fs::path writeSource(const fs::path& folder, const std::string& name, const VImage& pixels) {
    const fs::path location = folder / name;
    pixels.write_to_file(location.c_str());
    if (location.extension() != ".png") {
        auto file = Exiv2::ImageFactory::open(location.string());
        file->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Vrix Camera";
        file->setExifData(exif);
        file->writeMetadata();
    }
    return location;
}

struct Lab {
    double l = 0, a = 0, b = 0;
};

double deltaE(const Lab& x, const Lab& y) {
    return std::hypot(x.l - y.l, x.a - y.a, x.b - y.b);
}

// The image's mean colour as a colour-managed viewer shows it: through its profile, CMYK
// without one through the standard CMYK profile, anything else without one as sRGB.
Lab meanLab(const fs::path& location) {
    VImage image = location.extension() == ".pdf"
                       ? VImage::new_from_file(location.c_str(), VImage::option()->set("dpi", 72.0))
                       : VImage::new_from_file(location.c_str());
    if (image.has_alpha())
        image = image.flatten(VImage::option()->set("background", 255));
    const bool tagged = vips_image_get_typeof(image.get_image(), VIPS_META_ICC_NAME) != 0;
    // Untagged grey is sRGB's grey: read as RGB through the sRGB profile, like the rest.
    if (!tagged && image.bands() < 3)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    image = image.icc_import(VImage::option()
                                 ->set("embedded", tagged)
                                 ->set("input_profile", image.bands() >= 4 ? "cmyk" : "srgb")
                                 ->set("intent", VIPS_INTENT_RELATIVE));
    return {image[0].avg(), image[1].avg(), image[2].avg()};
}

std::string profileOf(const fs::path& location) {
    const VImage image = VImage::new_from_file(location.c_str());
    if (vips_image_get_typeof(image.get_image(), VIPS_META_ICC_NAME) == 0)
        return {};
    const void* data = nullptr;
    std::size_t length = 0;
    vips_image_get_blob(image.get_image(), VIPS_META_ICC_NAME, &data, &length);
    return std::string(static_cast<const char*>(data), length);
}

enum class Path { unscaled, longestSide, percentage, sizeLimit, removeAll, pdfPage, cleanCopy };

// What the output carries: the source's own profile, ours of the source's standard space, or
// none (sRGB pixels; an sRGB profile is allowed).
enum class Carried { sourceProfile, standardProfile, none };

struct Case {
    const char* source;
    Path path;
    OutputFormat format;
    Carried carried;
};

std::string describe(const Case& c) {
    static const char* const paths[] = {"unscaled",  "longestSide", "percentage", "sizeLimit",
                                        "removeAll", "pdfPage",     "cleanCopy"};
    return std::string(c.source) + " " + paths[static_cast<int>(c.path)] + " " +
           shortName(c.format);
}

class ColourProfilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = makeTempFolder("colours");
        const VImage picture = patches();
        const std::string adobe = adobeRgb();
        profiles_["adobe"] = adobe;
        for (const char* name : {"adobe.jpg", "adobe.png", "adobe.tif"})
            writeSource(folder_, name, withProfile(picture, adobe));
        // Transparent on its left quarter: the alpha band goes through the conversions.
        const VImage alpha =
            (VImage::xyz(picture.width(), picture.height())[0] < picture.width() / 4)
                .ifthenelse(0, 255)
                .cast(VIPS_FORMAT_UCHAR);
        writeSource(folder_, "adobe-alpha.png", withProfile(picture.bandjoin(alpha), adobe));
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Vrix Camera";
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        const std::string exifBlock =
            std::string("Exif\0\0", 6) + std::string(blob.begin(), blob.end());
        writeFile(folder_ / "adobe.heic",
                  encodeHeic(picture.copy_memory(), 95, exifBlock, {}, adobe));
        profiles_["camera"] = cameraProfile();
        writeSource(folder_, "camera.jpg", withProfile(picture, profiles_["camera"]));
        profiles_["p3"] = displayP3();
        writeSource(folder_, "p3.jpg", withProfile(picture, profiles_["p3"]));
        writeSource(folder_, "grey.png",
                    withProfile(picture.colourspace(VIPS_INTERPRETATION_B_W), greyGamma18()));
        // CMYK numbers of the picture (libvips' standard CMYK profile), stored with and
        // without a profile.
        const VImage cmyk =
            withProfile(picture, {}).icc_export(VImage::option()->set("output_profile", "cmyk"));
        writeSource(folder_, "cmyk-bare.jpg", withProfile(cmyk, {}));
        if (fs::exists(ghostscriptCmyk)) {
            const VImage other =
                withProfile(picture, {})
                    .icc_export(VImage::option()->set("output_profile", ghostscriptCmyk.c_str()));
            writeSource(folder_, "cmyk.jpg", withProfile(other, readFile(ghostscriptCmyk)));
        }
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Runs the case; the output's location.
    static fs::path convert(const Case& c, const fs::path& source) {
        const fs::path out = folder_ / "out";
        fs::create_directories(out);
        ImageOptions options;
        options.quality = 0.9;
        switch (c.path) {
        case Path::longestSide:
            options.resizeMode = ResizeMode::longestSide;
            options.maxSide = 160;
            break;
        case Path::percentage:
            options.resizeMode = ResizeMode::percentage;
            options.percentage = 50;
            break;
        case Path::sizeLimit:
            options.maxKB = 1; // misses at full size: the search shrinks the picture
            break;
        case Path::removeAll:
            options.metadata = MetadataMode::removeAll;
            break;
        case Path::cleanCopy: {
            const fs::path folder = out / describe(c);
            return cleanCopy(source, folder);
        }
        case Path::pdfPage: {
            const fs::path pdf = out / (describe(c) + ".pdf");
            writeFile(pdf, imagePagePDF(source, options, DocumentOptions{}));
            return pdf;
        }
        default:
            break;
        }
        const fs::path target = out / (describe(c) + "." + std::string(fileExtension(c.format)));
        zaduravOmage(source, target, c.format, options);
        return target;
    }

    static inline fs::path folder_;
    static inline std::map<std::string, std::string> profiles_;
};

TEST_F(ColourProfilesTest, OutputsShowTheSourcesColours) {
    using F = OutputFormat;
    using P = Path;
    const Case cases[] = {
        // Unscaled outputs carry the profile where the format can.
        {"adobe.jpg", P::unscaled, F::jpeg, Carried::sourceProfile},
        {"adobe.jpg", P::unscaled, F::png, Carried::sourceProfile},
        {"adobe.png", P::unscaled, F::tiff, Carried::sourceProfile},
        {"adobe.tif", P::unscaled, F::heic, Carried::sourceProfile},
        {"adobe.heic", P::unscaled, F::jpeg, Carried::sourceProfile},
        {"p3.jpg", P::unscaled, F::heic, Carried::sourceProfile},
        {"adobe.jpg", P::unscaled, F::gif, Carried::none},
        {"adobe.png", P::unscaled, F::bmp, Carried::none},
        {"adobe-alpha.png", P::unscaled, F::png, Carried::sourceProfile},
        {"adobe-alpha.png", P::unscaled, F::gif, Carried::none},
        {"adobe-alpha.png", P::unscaled, F::jpeg, Carried::sourceProfile},
        // Scaled outputs are sRGB.
        {"adobe.jpg", P::longestSide, F::jpeg, Carried::none},
        {"p3.jpg", P::longestSide, F::jpeg, Carried::none},
        {"adobe.heic", P::percentage, F::png, Carried::none},
        {"adobe.png", P::percentage, F::heic, Carried::none},
        {"adobe-alpha.png", P::longestSide, F::png, Carried::none},
        {"adobe-alpha.png", P::sizeLimit, F::png, Carried::none},
        {"adobe.jpg", P::sizeLimit, F::jpeg, Carried::none},
        {"adobe.png", P::sizeLimit, F::png, Carried::none},
        // Removing every datum keeps a standard space, in our own profile of it, and converts a
        // camera's own to sRGB.
        {"adobe.jpg", P::removeAll, F::jpeg, Carried::standardProfile},
        {"p3.jpg", P::removeAll, F::png, Carried::standardProfile},
        {"camera.jpg", P::unscaled, F::jpeg, Carried::sourceProfile},
        {"camera.jpg", P::removeAll, F::jpeg, Carried::none},
        {"camera.jpg", P::removeAll, F::png, Carried::none},
        {"adobe.jpg", P::cleanCopy, F::jpeg, Carried::standardProfile},
        {"adobe.tif", P::cleanCopy, F::tiff, Carried::standardProfile},
        {"adobe.heic", P::cleanCopy, F::heic, Carried::standardProfile},
        {"camera.jpg", P::cleanCopy, F::jpeg, Carried::none},
        // Image PDF pages get sRGB pixels, also from a JPEG that would be embedded as it is.
        {"adobe.jpg", P::pdfPage, F::pdf, Carried::none},
        {"adobe.png", P::pdfPage, F::pdf, Carried::none},
        // CMYK and grey become RGB and grey through their own profile.
        {"cmyk.jpg", P::unscaled, F::png, Carried::none},
        {"cmyk.jpg", P::longestSide, F::jpeg, Carried::none},
        {"cmyk.jpg", P::pdfPage, F::pdf, Carried::none},
        {"cmyk-bare.jpg", P::unscaled, F::jpeg, Carried::none},
        {"cmyk-bare.jpg", P::percentage, F::png, Carried::none},
        {"grey.png", P::unscaled, F::png, Carried::none},
        {"grey.png", P::longestSide, F::jpeg, Carried::none},
        {"grey.png", P::unscaled, F::heic, Carried::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        const fs::path source = folder_ / c.source;
        if (!fs::exists(source)) // the CMYK profile ghostscript installs is not there
            continue;
        const fs::path output = convert(c, source);
        const double difference = deltaE(meanLab(output), meanLab(source));
        EXPECT_LT(difference, 2.0);
        if (c.path == Path::pdfPage)
            continue;
        const std::string carried = profileOf(output);
        if (c.carried == Carried::sourceProfile) {
            EXPECT_EQ(carried, profileOf(source));
        } else if (c.carried == Carried::standardProfile) {
            const std::string original = profileOf(source);
            const auto standard = ColourProfile::read(original.data(), original.size())->standard();
            ASSERT_TRUE(ColourProfile::standardProfile(standard));
            EXPECT_EQ(carried, ColourProfile::standardProfile(standard)->bytes());
        } else if (!carried.empty()) { // sRGB, if anything
            const auto profile = ColourProfile::read(carried.data(), carried.size());
            EXPECT_TRUE(profile && profile->isSrgb());
        }
    }
}

// sRGB photos and photos without a profile are never transformed: a lossless output holds the
// source's own numbers, and keeps an sRGB profile when it is not scaled.
TEST_F(ColourProfilesTest, SrgbAndUntaggedPixelsPassUnchanged) {
    const VImage picture = patches();
    for (const std::string& icc : {srgbProfile(), std::string()}) {
        SCOPED_TRACE(icc.empty() ? "untagged" : "sRGB");
        const fs::path source =
            writeSource(folder_, icc.empty() ? "plain.png" : "srgb.png", withProfile(picture, icc));
        const fs::path output = folder_ / (icc.empty() ? "plain-out.png" : "srgb-out.png");
        zaduravOmage(source, output, OutputFormat::png, ImageOptions{});
        const VImage written = VImage::new_from_file(output.c_str());
        EXPECT_EQ((written - picture).abs().max(), 0);
        EXPECT_EQ(profileOf(output), icc);
    }
}

// A profile larger than one JPEG segment holds (a scanner's or a camera's can be) is written in
// several and read back whole.
TEST_F(ColourProfilesTest, LargeProfileSurvivesEveryFormat) {
    const std::string small = cameraProfile();
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(small.data(), static_cast<cmsUInt32Number>(small.size()));
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", std::string(150'000, 'x').c_str());
    cmsWriteTag(profile, cmsSigCharTargetTag, text);
    cmsMLUfree(text);
    const std::string large = savedProfile(profile);
    ASSERT_GT(large.size(), 140'000u);
    const fs::path source = writeSource(folder_, "large.png", withProfile(patches(), large));
    for (const OutputFormat format :
         {OutputFormat::jpeg, OutputFormat::png, OutputFormat::tiff, OutputFormat::heic}) {
        SCOPED_TRACE(shortName(format));
        const fs::path output = folder_ / ("large-out." + std::string(fileExtension(format)));
        zaduravOmage(source, output, format, ImageOptions{});
        EXPECT_EQ(profileOf(output), large);
    }
}

// A profile nothing can convert through is ignored: the photo converts as one without a profile
// would, at its own size and scaled.
TEST_F(ColourProfilesTest, UnusableProfileIsIgnored) {
    const fs::path source =
        writeSource(folder_, "broken.jpg", withProfile(patches(), brokenProfile()));
    for (const ResizeMode mode : {ResizeMode::none, ResizeMode::longestSide}) {
        ImageOptions options;
        options.resizeMode = mode;
        options.maxSide = 128;
        const fs::path output = folder_ / "broken-out.png";
        ASSERT_NO_THROW(zaduravOmage(source, output, OutputFormat::png, options));
        EXPECT_EQ(profileOf(output), "");
    }
}

// CMYK, converted by hand rather than by libvips' thumbnail, is still scaled and turned upright.
TEST_F(ColourProfilesTest, CmykIsScaledAndTurnedUpright) {
    const fs::path source = folder_ / "cmyk-sideways.jpg";
    fs::copy_file(folder_ / "cmyk-bare.jpg", source, fs::copy_options::overwrite_existing);
    auto file = Exiv2::ImageFactory::open(source.string());
    file->readMetadata();
    file->exifData()["Exif.Image.Orientation"] = static_cast<uint16_t>(6);
    file->writeMetadata();
    ImageOptions options;
    options.resizeMode = ResizeMode::longestSide;
    options.maxSide = 128;
    const LoadedImage loaded = loadImage(source, options);
    EXPECT_EQ(loaded.image.width(), 96);
    EXPECT_EQ(loaded.image.height(), 128);
    EXPECT_EQ(loaded.image.bands(), 3);
    EXPECT_FALSE(loaded.image.profile());
}

// Profiles made with lcms2 and then damaged or bent the way a hostile file's might be.
std::vector<std::pair<std::string, std::string>> hostileProfiles() {
    const std::string adobe = adobeRgb();
    std::vector<std::pair<std::string, std::string>> made;
    made.emplace_back("truncated", adobe.substr(0, adobe.size() / 2));
    made.emplace_back("header and part of the tag table", adobe.substr(0, 140));
    const auto patched = [&](std::size_t at, std::initializer_list<unsigned char> bytes) {
        std::string copy = adobe;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
        return copy;
    };
    made.emplace_back("tag count beyond the file", patched(128, {0xff, 0xff, 0xff, 0xff}));
    made.emplace_back("tag beyond the file",
                      patched(136, {0x7f, 0xff, 0xff, 0x00, 0x7f, 0xff, 0xff, 0x00}));
    made.emplace_back("device link", patched(12, {'l', 'i', 'n', 'k'}));
    made.emplace_back("abstract", patched(12, {'a', 'b', 's', 't'}));
    made.emplace_back("named colours", patched(12, {'n', 'm', 'c', 'l'}));
    made.emplace_back("unknown connection space", patched(20, {'?', '?', '?', '?'}));
    const auto rewritten = [&](const std::function<void(cmsHPROFILE)>& change) {
        cmsHPROFILE profile =
            cmsOpenProfileFromMem(adobe.data(), static_cast<cmsUInt32Number>(adobe.size()));
        change(profile);
        return savedProfile(profile);
    };
    const auto colorants = [&](const cmsCIEXYZ& red, const cmsCIEXYZ& green,
                               const cmsCIEXYZ& blue) {
        return rewritten([&](cmsHPROFILE profile) {
            cmsWriteTag(profile, cmsSigRedColorantTag, &red);
            cmsWriteTag(profile, cmsSigGreenColorantTag, &green);
            cmsWriteTag(profile, cmsSigBlueColorantTag, &blue);
        });
    };
    made.emplace_back("equal colorants",
                      colorants({0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}));
    made.emplace_back("zero colorants", colorants({0, 0, 0}, {0, 0, 0}, {0, 0, 0}));
    made.emplace_back("extreme colorants",
                      colorants({32000, -32000, 32000}, {-32000, 32000, -32000}, {1e-5, 0, 32000}));
    const auto curve = [&](cmsToneCurve* shape) {
        return rewritten([&](cmsHPROFILE profile) {
            for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag})
                cmsWriteTag(profile, tag, shape);
            cmsFreeToneCurve(shape);
        });
    };
    const cmsUInt16Number full[2] = {65535, 65535};
    made.emplace_back("flat curve", curve(cmsBuildTabulatedToneCurve16(nullptr, 2, full)));
    const double negative[1] = {-2.0};
    made.emplace_back("negative gamma", curve(cmsBuildParametricToneCurve(nullptr, 1, negative)));
    const double huge[1] = {30000.0};
    made.emplace_back("huge gamma", curve(cmsBuildParametricToneCurve(nullptr, 1, huge)));
    const double steep[7] = {1.0, 30000.0, -30000.0, 30000.0, 0.5, -30000.0, 30000.0};
    made.emplace_back("steep segments", curve(cmsBuildParametricToneCurve(nullptr, 4, steep)));
    made.emplace_back("lookup table", lutProfile());
    std::string table = lutProfile();
    EXPECT_GT(table.size(), 4000u);
    std::fill(table.end() - 2000, table.end(), '\xff');
    made.emplace_back("lookup table of noise", table);
    return made;
}

void convertEveryPixel(const ColourProfile& profile) {
    if (const SrgbConversion* conversion = profile.srgbConversion()) {
        std::vector<unsigned char> in(256 * 4);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<unsigned char>(i * 7);
        std::vector<unsigned char> out(in.size());
        conversion->apply(in.data(), out.data(), 256, 4);
        conversion->apply(in.data(), out.data(), 256, 3);
    }
}

// A damaged or hostile profile never ends the program: it is used or ignored, and the photo
// carrying it converts, or fails with its error, along every path.
TEST_F(ColourProfilesTest, HostileProfilesNeverCrash) {
    const VImage picture = patches();
    int index = 0;
    for (const auto& [name, bytes] : hostileProfiles()) {
        SCOPED_TRACE(name);
        if (const auto profile = ColourProfile::read(bytes.data(), bytes.size()))
            convertEveryPixel(*profile);
        const fs::path source = folder_ / ("hostile-" + std::to_string(index++) + ".jpg");
        withProfile(picture, {}).write_to_file(source.c_str());
        {
            auto file = Exiv2::ImageFactory::open(source.string());
            file->readMetadata();
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "Vrix Camera";
            file->setExifData(exif);
            Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                               static_cast<long>(bytes.size()));
            file->setIccProfile(icc, false);
            file->writeMetadata();
        }
        ASSERT_EQ(profileOf(source), bytes);
        using F = OutputFormat;
        for (const Case& c : {Case{"", Path::unscaled, F::png, Carried::none},
                              Case{"", Path::longestSide, F::jpeg, Carried::none},
                              Case{"", Path::removeAll, F::jpeg, Carried::none},
                              Case{"", Path::unscaled, F::gif, Carried::none},
                              Case{"", Path::pdfPage, F::pdf, Carried::none},
                              Case{"", Path::cleanCopy, F::jpeg, Carried::none}}) {
            SCOPED_TRACE(describe(c));
            try {
                EXPECT_TRUE(fs::is_regular_file(convert(c, source)));
            } catch (const ConversionError&) {
            }
        }
    }
    // Random damage to valid profiles of both kinds.
    std::mt19937 random(36);
    for (const auto& [valid, rounds] : {std::pair{adobeRgb(), 300}, std::pair{lutProfile(), 100}})
        for (int round = 0; round < rounds; ++round) {
            std::string bytes = valid;
            for (int hit = 0; hit < 4; ++hit)
                bytes[random() % bytes.size()] = static_cast<char>(random());
            if (const auto profile = ColourProfile::read(bytes.data(), bytes.size()))
                convertEveryPixel(*profile);
        }
}

TEST(ColourProfileTest, RecognisesStandardSpacesByTheirNumbers) {
    using S = ColourProfile::Standard;
    struct Expectation {
        std::string bytes;
        ColourProfile::Space space;
        S standard;
    };
    const Expectation expectations[] = {
        {srgbProfile(), ColourProfile::Space::rgb, S::srgb},
        {adobeRgb(), ColourProfile::Space::rgb, S::adobeRgb},
        {displayP3(), ColourProfile::Space::rgb, S::displayP3},
        {cameraProfile(), ColourProfile::Space::rgb, S::none},
        {greyGamma18(), ColourProfile::Space::grey, S::none},
    };
    for (const Expectation& e : expectations) {
        const auto profile = ColourProfile::read(e.bytes.data(), e.bytes.size());
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->space(), e.space);
        EXPECT_EQ(profile->standard(), e.standard);
        EXPECT_EQ(profile->isSrgb(), e.standard == S::srgb);
    }
    // ghostscript's profiles, where installed, are other makers' bytes for the same spaces.
    const fs::path ghostscript = "/usr/share/color/icc/ghostscript";
    for (const auto& [name, standard] :
         {std::pair{"srgb.icc", S::srgb}, std::pair{"a98.icc", S::adobeRgb},
          std::pair{"rommrgb.icc", S::proPhotoRgb}}) {
        if (!fs::exists(ghostscript / name))
            continue;
        const std::string bytes = readFile(ghostscript / name);
        const auto profile = ColourProfile::read(bytes.data(), bytes.size());
        ASSERT_TRUE(profile) << name;
        EXPECT_EQ(profile->standard(), standard) << name;
    }
    // Our own profiles of the standard spaces read back as those spaces.
    for (const S standard : {S::displayP3, S::adobeRgb, S::proPhotoRgb}) {
        const auto written = ColourProfile::standardProfile(standard);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->standard(), standard);
    }
    EXPECT_FALSE(ColourProfile::standardProfile(S::srgb));
    EXPECT_FALSE(ColourProfile::standardProfile(S::none));
    const std::string junk(500, 'x');
    EXPECT_FALSE(ColourProfile::read(junk.data(), junk.size()));
    const std::string broken = brokenProfile();
    EXPECT_FALSE(ColourProfile::read(broken.data(), broken.size()));
}

} // namespace
} // namespace vrix

namespace vrix {
namespace {

// The cached 8-bit conversion gives lcms2's floating-point answer within one step, over a grid
// of every channel's values, for wide spaces and a camera's, with and without alpha.
TEST(SrgbConversionTest, MatchesLcmsWithinOneStep) {
    for (const std::string& bytes :
         {displayP3(), adobeRgb(), cameraProfile(),
          ColourProfile::standardProfile(ColourProfile::Standard::proPhotoRgb)->bytes()}) {
        const auto conversion = SrgbConversion::fromProfile(bytes);
        ASSERT_TRUE(conversion);
        cmsHPROFILE source =
            cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM reference = cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_DBL,
                                                     INTENT_RELATIVE_COLORIMETRIC, 0);
        std::vector<unsigned char> grid;
        std::vector<unsigned char> withAlpha;
        for (int r = 0; r < 256; r += 5)
            for (int g = 0; g < 256; g += 5)
                for (int b = 0; b < 256; b += 5) {
                    const auto red = static_cast<unsigned char>(r);
                    const auto green = static_cast<unsigned char>(g);
                    const auto blue = static_cast<unsigned char>(b);
                    grid.insert(grid.end(), {red, green, blue});
                    withAlpha.insert(withAlpha.end(), {red, green, blue, blue});
                }
        const std::size_t count = grid.size() / 3;
        std::vector<unsigned char> ours(grid.size());
        ASSERT_TRUE(conversion->apply(grid.data(), ours.data(), count, 3));
        std::vector<unsigned char> oursWithAlpha(withAlpha.size());
        ASSERT_TRUE(conversion->apply(withAlpha.data(), oursWithAlpha.data(), count, 4));
        std::vector<double> exact(grid.size());
        cmsDoTransform(reference, grid.data(), exact.data(), static_cast<cmsUInt32Number>(count));
        int worst = 0;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const long wanted = std::lround(std::clamp(exact[i], 0.0, 1.0) * 255.0);
            worst = std::max(worst, static_cast<int>(std::labs(wanted - ours[i])));
            EXPECT_EQ(oursWithAlpha[i / 3 * 4 + i % 3], ours[i]);
        }
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(oursWithAlpha[i * 4 + 3], withAlpha[i * 4 + 3]);
        EXPECT_LE(worst, 1);
        cmsDeleteTransform(reference);
        cmsCloseProfile(srgb);
        cmsCloseProfile(source);
    }
    // A lookup-table or non-RGB profile has none: libvips converts through it.
    EXPECT_FALSE(SrgbConversion::fromProfile(lutProfile()));
    EXPECT_FALSE(SrgbConversion::fromProfile(greyGamma18()));
}

} // namespace
} // namespace vrix
