/*
 * Exercises the image layer end to end with files written into a fresh temporary folder for each
 * test. It covers header checks that refuse oversized images before decoding, metadata split into
 * value groups, and each encoder's output decoded back and compared with its source. Encoding
 * always goes through ImageDestination, adding one image and finalizing to bytes. The last test
 * flips a process-wide switch that hides the HEIC encoder, and restores it before ending.
 */
#include "platform/image/bitmap.h"
#include "platform/image/image_destination.h"
#include "platform/image/image_source.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::testing;

namespace {

class ImageLayerTest : public ::testing::Test {
protected:
    // Each test gets its own folder, removed with everything in it afterwards, so files from one
    // test never meet another.
    void SetUp() override { root = makeTempFolder("imagelayer"); }
    void TearDown() override { fs::remove_all(root); }

    fs::path file(const std::string& name, const std::string& bytes) {
        writeFile(root / name, bytes);
        return root / name;
    }

    // A quality is passed on only when a test gives one.
    static std::string encode(const Image& image, ImageType type,
                              std::optional<double> quality = std::nullopt) {
        ImageDestination destination(type);
        destination.addImage(image, ImageProperties{}, quality);
        return destination.finalize();
    }

    fs::path root;
};

std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    // Computes a bitwise CRC over the chunk type and data, as each PNG chunk carries. The mask 0u
    // - (crc & 1u) is all ones only when the low bit is set, so the polynomial is folded in
    // without a branch.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : body) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    const auto bigEndian = [](std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
        return bytes;
    };
    // The chunk layout is a four-byte big-endian length of the data alone, then the type, the data
    // and the CRC.
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(crc);
}

// A PNG claiming width x height RGB pixels, with one tiny compressed block behind the header.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    std::string header;
    for (const std::uint32_t side : {width, height})
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<char>(side >> (24 - 8 * i)));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    // Writes the signature, then header, data and end chunks. The data chunk is far too small for
    // the claimed size, so only a header read can succeed.
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", std::string("\x78\x9C\x63\x60\x40\x05\x00\x00\x10\x00\x01", 11)) +
           pngChunk("IEND", "");
}

TEST_F(ImageLayerTest, HeadersClaimingMoreThanThePixelLimitAreRefusedBeforeDecoding) {
    // 17320 squared is 299,982,400 pixels and opens, while 17321 squared is 300,017,041 and is
    // refused. The limit therefore lies between the two and is checked from the header alone.
    const auto under = ImageSource::open(file("under.png", pngHeader(17320, 17320)));
    ASSERT_TRUE(under);
    EXPECT_EQ(under->properties().pixelWidth, 17320);
    // The header is enough for the properties, but decoding finds no pixels behind it.
    EXPECT_FALSE(under->thumbnail(100)); // nothing behind the header
    EXPECT_FALSE(ImageSource::open(file("over.png", pngHeader(17321, 17321))));
    EXPECT_FALSE(ImageSource::open(file("huge.png", pngHeader(100000, 100000))));
}

TEST_F(ImageLayerTest, PropertiesSplitIntoGroupsWithoutTheFileLayout) {
    const Image image = noiseImage(32, 16);
    const auto source = ImageSource::open(file("camera.jpg", taggedJpeg(image, 3)));
    ASSERT_TRUE(source);
    const ImageProperties& properties = source->properties();
    EXPECT_EQ(properties.orientation, 3);
    EXPECT_EQ(properties.pixelWidth, 32);
    // A tagged JPEG must fill all four groups, while the plain PNG below fills none.
    ASSERT_TRUE(properties.tiff && properties.exif && properties.gps && properties.iptc);
    EXPECT_EQ(properties.tiff->value("Exif.Image.Make"), "Vrix Camera");
    EXPECT_EQ(properties.exif->value("Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
    EXPECT_EQ(properties.gps->value("Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(properties.iptc->value("Iptc.Application2.City"), "Milano");
    // Pointer tags to sub-blocks belong to the file layout, so the TIFF group must not list them.
    for (const auto& key : properties.tiff->keys()) {
        EXPECT_NE(key, "Exif.Image.ExifTag");
        EXPECT_NE(key, "Exif.Image.GPSTag");
    }

    // Groups are values: a changed copy leaves the source's group alone.
    MetadataGroup copy = *properties.tiff;
    copy.setInteger("Exif.Image.Orientation", 1);
    copy.remove("Exif.Image.Make");
    EXPECT_EQ(copy.value("Exif.Image.Orientation"), "1");
    EXPECT_EQ(properties.tiff->value("Exif.Image.Orientation"), "3");
    EXPECT_EQ(properties.tiff->value("Exif.Image.Make"), "Vrix Camera");

    const auto plain = ImageSource::open(file("plain.png", saveAs(image, ".png")));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->properties().exif || plain->properties().tiff || plain->properties().gps ||
                 plain->properties().iptc);
    EXPECT_EQ(plain->properties().orientation, 0);
}

TEST_F(ImageLayerTest, HeicKeepsColoursAndTransparency) {
    const std::vector<std::vector<unsigned char>> patches = {
        {220, 30, 30, 255}, {30, 200, 40, 255}, {40, 50, 210, 255}, {128, 128, 128, 0}};
    // Four 64-column patches, with x / 64 picking one; the last patch is fully transparent.
    const Image image = makeImage(256, 64, 4, [&](int x, int) { return patches[x / 64]; });
    const std::string bytes = encode(image, ImageType::heic, 0.9);
    ASSERT_EQ(bytes.substr(4, 8), "ftypheic");
    const vips::VImage decoded = decode(bytes);
    ASSERT_EQ(decoded.bands(), 4);
    for (int patch = 0; patch < 4; ++patch) {
        SCOPED_TRACE(patch);
        // A 32 by 32 square starting 16 pixels into each patch keeps clear of the patch borders.
        const vips::VImage area = decoded.extract_area(patch * 64 + 16, 16, 32, 32);
        // Colour is not compared for the transparent patch, only its alpha, which has a tighter
        // tolerance of 3 against 6 for colour.
        for (int band = 0; band < (patch == 3 ? 0 : 3); ++band)
            EXPECT_NEAR(area.extract_band(band).avg(), patches[patch][band], 6);
        EXPECT_NEAR(area.extract_band(3).avg(), patches[patch][3], 3);
    }
}

TEST_F(ImageLayerTest, BmpIsLosslessWithPaddedRows) {
    for (int bands : {1, 3}) {
        SCOPED_TRACE(bands);
        // Odd widths make rows that need padding to four bytes.
        const Image image = makeImage(5, 3, bands, [](int x, int y) {
            return std::vector<unsigned char>{static_cast<unsigned char>(x * 40 + y),
                                              static_cast<unsigned char>(y * 80),
                                              static_cast<unsigned char>(255 - x)};
        });
        const std::string bytes = encode(image, ImageType::bmp);
        // Offset 28 of the BMP headers holds the bits per pixel: 8 for one band, 24 for three.
        EXPECT_EQ(static_cast<unsigned char>(bytes[28]), bands == 1 ? 8 : 24);
        const vips::VImage decoded = decode(bytes);
        ASSERT_EQ(decoded.width(), 5);
        const vips::VImage comparable =
            bands == 1 ? decoded.extract_band(0)
                       : decoded.extract_band(0, vips::VImage::option()->set("n", 3));
        // A maximum absolute difference of zero means every pixel came back exactly.
        EXPECT_EQ((comparable - image.vips()).abs().max(), 0);
    }
}

TEST_F(ImageLayerTest, GifIsQuantisedToOnePalette) {
    const std::string bytes = encode(noiseImage(64, 64), ImageType::gif);
    const vips::VImage decoded = decode(bytes);
    const auto pixels =
        Image(decoded.extract_band(0, vips::VImage::option()->set("n", 3)).copy_memory()).pixels();
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GT(colours.size(), 16u);
    // Close to the source on average, despite the dithering.
    EXPECT_LT(
        (decoded.extract_band(0, vips::VImage::option()->set("n", 3)) - noiseImage(64, 64).vips())
            .abs()
            .avg(),
        40);

    // Transparent pixels stay transparent; the rest keeps its colour.
    const Image halfClear = makeImage(32, 8, 4, [](int x, int) {
        return x < 16 ? std::vector<unsigned char>{200, 40, 40, 255}
                      : std::vector<unsigned char>{0, 0, 0, 0};
    });
    const vips::VImage clear = decode(encode(halfClear, ImageType::gif));
    ASSERT_EQ(clear.bands(), 4);
    // Column 24 lies in the clear half and column 4 in the opaque red half.
    EXPECT_EQ(pixelAt(clear, 24, 4)[3], 0);
    EXPECT_EQ(pixelAt(clear, 4, 4)[3], 255);
    EXPECT_NEAR(pixelAt(clear, 4, 4)[0], 200, 8);
}

TEST_F(ImageLayerTest, PixelsRoundTripThroughPaddedRows) {
    const std::vector<unsigned char> rows = {1, 2, 3, 4,  5,  6,  99, 99, //
                                             7, 8, 9, 10, 11, 12, 99, 99};
    // Rows are 8 bytes apart but hold only 2 × 3 = 6 bytes of pixels; the two 99s per row are
    // padding that pixels() must drop.
    const Image image = Image::fromPixels(rows.data(), 2, 2, 3, 8);
    EXPECT_EQ(image.pixels(), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_THROW(Image::fromPixels(rows.data(), 2, 2, 5), ImageError);
    // A row of 4 × 3 = 12 bytes cannot fit an 8-byte stride, so this throws.
    EXPECT_THROW(Image::fromPixels(rows.data(), 4, 2, 3, 8), ImageError);
}

TEST_F(ImageLayerTest, DrawnOverFlattensAndConvertsTheSpace) {
    const Image image = makeImage(4, 1, 4, [](int x, int) {
        return std::vector<unsigned char>{255, 0, 0, static_cast<unsigned char>(x == 0 ? 0 : 255)};
    });
    // Over white, the fully clear first pixel becomes 255 in grey, while the opaque red pixels
    // turn dark, below 128.
    const auto grey = drawnOver(image, 255, BitmapSpace::gray);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->bands(), 1);
    EXPECT_EQ(grey->pixels()[0], 255);
    EXPECT_LT(grey->pixels()[1], 128);
    // Over black, the clear pixel becomes 0, 0, 0 and the opaque red ones stay 255, 0, 0, with
    // alpha gone.
    const auto rgb = drawnOver(image, 0, BitmapSpace::rgb);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->pixels(),
              (std::vector<unsigned char>{0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}));
}

TEST(ImageDestination, EveryEncoderOfThisMachineCanBeCreated) {
    for (ImageType type : {ImageType::png, ImageType::jpeg, ImageType::heic, ImageType::tiff,
                           ImageType::gif, ImageType::bmp}) {
        EXPECT_TRUE(encoderAvailable(type)) << static_cast<int>(type);
        EXPECT_NO_THROW(ImageDestination{type});
    }
    // The switch is process-wide, so it is turned back off before the test ends. It hides only
    // HEIC, and JPEG stays available.
    pretendEncoderMissing(ImageType::heic, true);
    EXPECT_FALSE(encoderAvailable(ImageType::heic));
    EXPECT_THROW(ImageDestination{ImageType::heic}, EncoderUnavailable);
    EXPECT_TRUE(encoderAvailable(ImageType::jpeg));
    pretendEncoderMissing(ImageType::heic, false);
    EXPECT_TRUE(encoderAvailable(ImageType::heic));
}

} // namespace
