#include "platform/image/srgb_view.h"
#include "support/colour_fixtures.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vrix {
namespace {

namespace fs = std::filesystem;
using testing::Profile;

// Saturated greens and a red, where the wide gamuts reach furthest beyond sRGB, so even the
// mean colour tells a transform apart; tones of each kind of pixel.
const std::vector<std::vector<unsigned char>> rgbColours = {
    {30, 200, 60}, {20, 160, 120}, {230, 40, 30}, {60, 220, 40}};
const std::vector<std::vector<unsigned char>> cmykColours = {
    {0, 200, 230, 0}, {230, 25, 200, 25}, {255, 150, 0, 0}, {25, 50, 230, 10}};
const std::vector<std::vector<unsigned char>> greyColours = {{40}, {100}, {160}, {220}};

class SrgbViewTest : public ::testing::Test {
protected:
    ~SrgbViewTest() override { fs::remove_all(folder); }
    fs::path folder = testing::makeTempFolder("srgb-view");
};

testing::Colour meanOf(const Image& image) {
    const auto pixels = image.pixels();
    return testing::meanOf(pixels.data(),
                           static_cast<std::size_t>(image.width()) *
                               static_cast<std::size_t>(image.height()),
                           image.bands());
}

// The names of the blocks of bytes (profile, Exif, XMP) the image carries.
std::vector<std::string> metadataBlocksOf(const Image& image) {
    VipsImage* raw = image.vips().get_image();
    std::vector<std::string> blocks;
    gchar** fields = vips_image_get_fields(raw);
    for (gchar** field = fields; *field != nullptr; ++field)
        if (vips_image_get_typeof(raw, *field) == VIPS_TYPE_BLOB)
            blocks.emplace_back(*field);
    g_strfreev(fields);
    return blocks;
}

TEST_F(SrgbViewTest, APhotoIsShownThroughItsOwnProfile) {
    const auto swop = testing::swopCmykProfile();
    const struct {
        const char* name;
        const std::vector<std::vector<unsigned char>>& colours;
        std::optional<Profile> profile;
        int orientation;
    } cases[] = {
        {"adobe.jpg", rgbColours, testing::adobeRgbProfile(), 1},
        {"adobe.tif", rgbColours, testing::adobeRgbProfile(), 1},
        {"p3.png", rgbColours, testing::displayP3Profile(), 1},
        {"p3.heic", rgbColours, testing::displayP3Profile(), 1},
        {"p3-ruotata.jpg", rgbColours, testing::displayP3Profile(), 6},
        {"grigio-lineare.jpg", greyColours, testing::greyProfile(1.0), 1},
        {"cmyk-swop.jpg", cmykColours, swop, 1},
        {"cmyk-swop-ruotata.jpg", cmykColours, swop, 6},
        {"cmyk-senza-profilo.jpg", cmykColours, std::nullopt, 1},
    };
    ASSERT_TRUE(swop) << "ghostscript's CMYK profile is missing";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / c.name;
        const testing::Stored stored = testing::stripes(400, 300, c.colours);
        testing::writeTagged(file, stored, c.profile, c.orientation);
        const testing::Colour expected = testing::colourManagedMean(file);
        if (stored.bands != 4) {
            // The stored numbers taken as sRGB are far off: the fixture tells a transform apart.
            const auto asSrgb = testing::meanOf(stored.pixels.data(),
                                                stored.pixels.size() / stored.bands, stored.bands);
            EXPECT_GT(testing::deltaE(asSrgb, expected), 5.0);
        }

        const auto thumbnail = srgbThumbnail(file, 80, 80);
        ASSERT_TRUE(thumbnail);
        const bool turned = c.orientation == 6;
        EXPECT_EQ(thumbnail->width(), turned ? 60 : 80);
        EXPECT_EQ(thumbnail->height(), turned ? 80 : 60);
        EXPECT_LE(testing::deltaE(meanOf(*thumbnail), expected), 2.0);
        // Its pixels are sRGB now: no profile goes with them, nor any other block of the
        // file's metadata (a HEIC's profile, Exif and XMP would point at freed memory in
        // libvips 8.14 once the file is decoded).
        EXPECT_EQ(metadataBlocksOf(*thumbnail), std::vector<std::string>());

        const auto large = srgbThumbnail(file, 1600, 1600);
        ASSERT_TRUE(large);
        EXPECT_EQ(std::max(large->width(), large->height()), 400) << "never enlarged";
        EXPECT_LE(testing::deltaE(meanOf(*large), expected), 2.0);
    }
}

// A Display P3 screenshot with transparency, and a 16-bit photo: their thumbnails keep the
// transparency and come out 8-bit, in the colours of the same photo stored plainly.
TEST_F(SrgbViewTest, TransparencyAndSixteenBitsGoThroughTheProfileToo) {
    const testing::Stored stored = testing::stripes(400, 300, rgbColours);
    const Profile p3 = testing::displayP3Profile();
    testing::writeTagged(folder / "p3.png", stored, p3);
    const vips::VImage plain =
        vips::VImage::new_from_file((folder / "p3.png").c_str()).copy_memory();
    vips::VImage alpha = plain.bandjoin_const({128}).copy(
        vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    alpha.write_to_file((folder / "p3-alfa.png").c_str());
    vips::VImage deep =
        (plain.cast(VIPS_FORMAT_USHORT) * 257)
            .cast(VIPS_FORMAT_USHORT)
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
    vips_image_set_blob_copy(deep.get_image(), VIPS_META_ICC_NAME, p3.data(), p3.size());
    deep.write_to_file((folder / "p3-16bit.png").c_str());

    const auto reference = srgbThumbnail(folder / "p3.png", 80, 80);
    ASSERT_TRUE(reference);
    const std::pair<const char*, int> cases[] = {{"p3-alfa.png", 4}, {"p3-16bit.png", 3}};
    for (const auto& [name, bands] : cases) {
        SCOPED_TRACE(name);
        const auto thumbnail = srgbThumbnail(folder / name, 80, 80);
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(thumbnail->bands(), bands);
        const auto pixels = thumbnail->pixels();
        const std::size_t count = pixels.size() / static_cast<std::size_t>(bands);
        EXPECT_LE(testing::deltaE(testing::meanOf(pixels.data(), count, bands), meanOf(*reference)),
                  1.0);
        if (bands == 4) {
            EXPECT_EQ(pixels[3], 128);
        }
    }
}

// The screen follows the conversions' rule: sRGB in its many encodings, and bytes that are no
// usable profile, need no transform; every other space does.
TEST(SrgbProfileTest, OnlyProfilesThatLookDifferentNeedATransform) {
    Profile broken = testing::adobeRgbProfile();
    broken.resize(200);
    Profile noise(600, 0x5a);
    std::copy_n("RGB ", 4, noise.begin() + 16);
    const struct {
        const char* name;
        std::optional<Profile> profile;
        bool differs;
    } cases[] = {
        {"sRGB (lcms)", testing::srgbProfile(), false},
        {"sRGB (libvips)", testing::builtInProfile("srgb"), false},
        {"sRGB (ghostscript)", testing::fileProfile("/usr/share/color/icc/ghostscript/srgb.icc"),
         false},
        {"grey, sRGB curve", testing::greyProfile(0), false},
        {"Adobe RGB", testing::adobeRgbProfile(), true},
        {"Display P3", testing::displayP3Profile(), true},
        {"grey, gamma 1.8", testing::greyProfile(1.8), true},
        {"CMYK", testing::builtInProfile("cmyk"), true},
        {"cut short", broken, false},
        {"noise", noise, false},
        {"empty", Profile(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.profile);
        const auto profile = ColourProfile::read(c.profile->data(), c.profile->size());
        EXPECT_EQ(profile && !profile->isSrgb(), c.differs);
    }
}

// Where there is nothing to convert the pixels are shown as stored: a photo tagged sRGB, one
// without a profile, and one whose profile is no usable profile (as viewers ignore it).
TEST_F(SrgbViewTest, SrgbUntaggedAndBrokenlyTaggedPhotosAreShownAsStored) {
    Profile noise(600, 0x5a);
    std::copy_n("RGB ", 4, noise.begin() + 16);
    const testing::Stored stored = testing::stripes(400, 300, rgbColours);
    const std::pair<const char*, std::optional<Profile>> cases[] = {
        {"srgb.jpg", testing::srgbProfile()},
        {"nessuno.jpg", std::nullopt},
        {"rotto.jpg", noise},
        {"srgb.png", testing::srgbProfile()},
    };
    for (const auto& [name, profile] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = folder / name;
        const bool usable = profile != noise;
        testing::writeTagged(file, stored, usable ? profile : std::nullopt);
        if (!usable) { // libvips writes no profile it cannot use: exiv2 does
            auto image = Exiv2::ImageFactory::open(file.string());
            image->readMetadata();
            Exiv2::DataBuf bytes(noise.data(), static_cast<long>(noise.size()));
            image->setIccProfile(bytes, false);
            image->writeMetadata();
        }
        const vips::VImage decoded = vips::VImage::new_from_file(file.c_str()).copy_memory();
        ASSERT_EQ(vips_image_get_typeof(decoded.get_image(), VIPS_META_ICC_NAME) != 0,
                  profile.has_value());
        const auto shown = srgbThumbnail(file, 1600, 1600);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->pixels(), Image(decoded).pixels());
        EXPECT_TRUE(srgbThumbnail(file, 80, 80));
    }
}

} // namespace
} // namespace vrix
