/*
 * Exercises the image pipeline: loadImage decodes and sizes a source, encodeImage turns an Image
 * into bytes under an optional byte budget, and zaduravOmage goes from a source path to a written
 * file. Each fixture test works in its own temporary folder and builds its inputs from generated
 * images saved through the support helpers. It then decodes what was written to check size,
 * pixels, file signature and metadata. Failures are checked by ConversionError kind. A last test
 * runs twelve conversions of one source on separate threads at once.
 */
#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "platform/image/image_destination.h"
#include "support/conversion_errors.h"
#include "support/image_fixtures.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::testing;

namespace {

class ImagePipelineTest : public ::testing::Test {
protected:
    // Every test gets a fresh folder that TearDown deletes, so no output from one test can satisfy
    // another test's fs::exists check.
    void SetUp() override { root = makeTempFolder("pipeline"); }
    void TearDown() override { fs::remove_all(root); }

    // Writes the bytes under root and returns their path, for use as a source.
    fs::path file(const std::string& name, const std::string& bytes) {
        writeFile(root / name, bytes);
        return root / name;
    }

    fs::path root;
};

// With an odd width the middle column is blue, since x < width / 2 is false there; at width 40,
// columns 0 to 19 are red.
Image redLeftBlueRight(int width, int height) {
    return makeImage(width, height, 3, [width](int x, int) {
        return x < width / 2 ? std::vector<unsigned char>{255, 0, 0}
                             : std::vector<unsigned char>{0, 0, 255};
    });
}

// Left half opaque green, right half fully transparent.
Image halfTransparent(int width, int height) {
    // The transparent half has a non-zero colour, so a flattened result shows the background
    // rather than this hidden grey.
    return makeImage(width, height, 4, [width](int x, int) {
        return x < width / 2 ? std::vector<unsigned char>{0, 200, 0, 255}
                             : std::vector<unsigned char>{90, 90, 90, 0};
    });
}

// All cases start from a 1000 x 500 source, and properties.pixelWidth keeps reporting 1000
// whatever size is loaded.
TEST_F(ImagePipelineTest, TargetSizeFollowsTheResizeMode) {
    const fs::path wide = file("wide.png", saveAs(noiseImage(1000, 500), ".png"));
    struct Case {
        ResizeMode mode;
        int maxSide;
        int percentage;
        int width;
        int height;
    };
    // Percentage 50 gives 500 x 250. The tiny percentages and a longest side of 5 all stop at a
    // longest side of 16, keeping the 2:1 shape. A longest side of 4096 is larger than the source,
    // so 1000 x 500 stays.
    const Case cases[] = {
        {ResizeMode::none, 0, 0, 1000, 500},           {ResizeMode::percentage, 0, 50, 500, 250},
        {ResizeMode::percentage, 0, 1, 16, 8},       // 1000 x 1 is below 1600
        {ResizeMode::percentage, 0, 0, 16, 8},       // 0 is taken as 1
        {ResizeMode::percentage, 0, 250, 1000, 500}, // never enlarged
        {ResizeMode::longestSide, 4096, 0, 1000, 500}, {ResizeMode::longestSide, 300, 0, 300, 150},
        {ResizeMode::longestSide, 5, 0, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxSide) + " " + std::to_string(c.percentage));
        ImageOptions options;
        options.resizeMode = c.mode;
        options.maxSide = c.maxSide;
        options.percentage = c.percentage;
        const LoadedImage loaded = loadImage(wide, options);
        EXPECT_EQ(loaded.image.width(), c.width);
        EXPECT_EQ(loaded.image.height(), c.height);
        EXPECT_EQ(loaded.properties.pixelWidth, 1000);
    }
}

TEST_F(ImagePipelineTest, SidewaysPhotoComesOutUprightWithOrientationOne) {
    // Stored 40 x 20, red on the left; orientation 6 shows it turned clockwise: red on top.
    const fs::path source = file("sideways.jpg", taggedJpeg(redLeftBlueRight(40, 20), 6));
    const fs::path output = root / "upright.jpg";
    zaduravOmage(source, output, OutputFormat::jpeg, ImageOptions{});

    const std::string bytes = readFile(output);
    const vips::VImage written = decode(bytes);
    EXPECT_EQ(written.width(), 20);
    EXPECT_EQ(written.height(), 40);
    // After the turn, red is on top and blue at the bottom; the thresholds leave room for JPEG
    // loss.
    const auto top = pixelAt(written, 10, 5);
    const auto bottom = pixelAt(written, 10, 35);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_EQ(exifValue(readMetadata(output), "Exif.Image.Orientation"), "1");
}

// For every format and mode, orientation is written as 1 and the pixel-dimension tag is dropped.
// Make and original date survive unless the mode is removeAll, GPS survives only with keep, and
// IPTC is checked only for JPEG and TIFF.
TEST_F(ImagePipelineTest, MetadataPolicyDecidesWhatIsWritten) {
    const fs::path source = file("camera.jpg", taggedJpeg(noiseImage(128, 96), 1));
    for (OutputFormat format :
         {OutputFormat::jpeg, OutputFormat::tiff, OutputFormat::png, OutputFormat::heic}) {
        for (MetadataMode mode :
             {MetadataMode::keep, MetadataMode::removeLocation, MetadataMode::removeAll}) {
            SCOPED_TRACE(std::string(rawValue(format)) + " " + std::string(rawValue(mode)));
            ImageOptions options;
            options.metadata = mode;
            const fs::path output = root / ("out." + std::string(fileExtension(format)));
            zaduravOmage(source, output, format, options);
            const Metadata written = readMetadata(output);
            EXPECT_EQ(decode(readFile(output)).width(), 128);

            EXPECT_EQ(exifValue(written, "Exif.Image.Orientation"), "1");
            EXPECT_EQ(exifValue(written, "Exif.Photo.PixelXDimension"), "");
            const bool keepsData = mode != MetadataMode::removeAll;
            EXPECT_EQ(exifValue(written, "Exif.Image.Make"), keepsData ? "Vrix Camera" : "");
            EXPECT_EQ(exifValue(written, "Exif.Photo.DateTimeOriginal"),
                      keepsData ? "2024:05:01 10:20:30" : "");
            EXPECT_EQ(hasGroup(written, "GPSInfo"), mode == MetadataMode::keep);
            if (mode == MetadataMode::removeAll && format != OutputFormat::tiff) {
                // Nothing but the orientation (a TIFF also lists its own layout tags).
                EXPECT_EQ(written.exif.count(), 1u);
            }
            if (format == OutputFormat::jpeg || format == OutputFormat::tiff) {
                EXPECT_EQ(written.iptc.empty(), !keepsData);
            }
            // Removed so that the next pass writes under the same name from scratch.
            fs::remove(output);
        }
    }
}

// The XMP properties of a file as exiv2 reads them, "key=value" each.
std::map<std::string, std::string> xmpOf(const fs::path& location) {
    auto file = Exiv2::ImageFactory::open(location.string());
    file->readMetadata();
    std::map<std::string, std::string> values;
    for (const auto& datum : file->xmpData())
        values[datum.key()] = datum.toString();
    return values;
}

// Returns the command's standard output, or an empty string if popen fails; the exit status is
// ignored.
std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// IPTC fields are added to the tagged JPEG in place, and PNG and HEIC outputs must then carry them
// as XMP. Byline becomes creator, caption becomes description, and date and time are joined into
// one value. With removeAll no XMP may remain.
TEST_F(ImagePipelineTest, IptcIsKeptAsXmpWhereTheFormatHasNoIptcBlock) {
    const fs::path source = file("camera.jpg", taggedJpeg(noiseImage(128, 96), 1));
    {
        auto image = Exiv2::ImageFactory::open(source.string());
        image->readMetadata();
        Exiv2::IptcData iptc = image->iptcData();
        iptc["Iptc.Envelope.CharacterSet"] = "\x1B%G"; // UTF-8
        iptc["Iptc.Application2.Byline"] = "Niccol\u00f2 Rossi";
        iptc["Iptc.Application2.Caption"] = "Piazza del Duomo";
        iptc["Iptc.Application2.DateCreated"] = "2024-05-01";
        iptc["Iptc.Application2.TimeCreated"] = "10:20:30+02:00";
        image->setIptcData(iptc);
        image->writeMetadata();
    }
    // exiftool is optional; without it, the check by a second reader is skipped.
    const bool exiftool = std::system("exiftool -ver >/dev/null 2>&1") == 0;
    for (OutputFormat format : {OutputFormat::png, OutputFormat::heic}) {
        for (MetadataMode mode :
             {MetadataMode::keep, MetadataMode::removeLocation, MetadataMode::removeAll}) {
            SCOPED_TRACE(std::string(rawValue(format)) + " " + std::string(rawValue(mode)));
            ImageOptions options;
            options.metadata = mode;
            const fs::path output = root / ("out." + std::string(fileExtension(format)));
            zaduravOmage(source, output, format, options);
            EXPECT_EQ(decode(readFile(output)).width(), 128);
            const auto xmp = xmpOf(output);
            if (mode == MetadataMode::removeAll) {
                EXPECT_TRUE(xmp.empty());
                fs::remove(output);
                continue;
            }
            // The city is not among the fields set above, so it must come from the IPTC the tagged
            // source already holds.
            EXPECT_EQ(xmp.count("Xmp.photoshop.City") ? xmp.at("Xmp.photoshop.City") : "",
                      "Milano");
            EXPECT_EQ(xmp.count("Xmp.dc.creator") ? xmp.at("Xmp.dc.creator") : "",
                      "Niccol\u00f2 Rossi");
            EXPECT_NE(xmp.count("Xmp.dc.description") ? xmp.at("Xmp.dc.description") : "", "");
            EXPECT_EQ(xmp.count("Xmp.photoshop.DateCreated") ? xmp.at("Xmp.photoshop.DateCreated")
                                                             : "",
                      "2024-05-01T10:20:30+02:00");
            // Location lives in the Exif GPS group, which removeLocation drops; the IPTC city
            // stays, as in JPEG and TIFF.
            EXPECT_EQ(hasGroup(readMetadata(output), "GPSInfo"), mode == MetadataMode::keep);
            if (exiftool) {
                EXPECT_EQ(commandOutput("exiftool -s3 -City -Creator '" + output.string() + "'"),
                          "Milano\nNiccol\u00f2 Rossi\n");
            }
            fs::remove(output);
        }
    }
}

// JPEG and BMP lose alpha and are drawn over the chosen background, or over the default one, which
// the BMP sample shows to be white. PNG keeps alpha even when a background is chosen.
TEST_F(ImagePipelineTest, TransparencyIsFlattenedOnlyWhereTheFormatNeedsIt) {
    const fs::path source = file("alpha.png", saveAs(halfTransparent(40, 20), ".png"));
    ImageOptions black;
    black.background = BackgroundColor::black;

    zaduravOmage(source, root / "black.jpg", OutputFormat::jpeg, black);
    const vips::VImage jpeg = decode(readFile(root / "black.jpg"));
    EXPECT_EQ(jpeg.bands(), 3);
    // Column 35 lies in the transparent half and column 5 in the green one.
    EXPECT_LT(pixelAt(jpeg, 35, 10)[0], 10);
    EXPECT_GT(pixelAt(jpeg, 5, 10)[1], 150);

    zaduravOmage(source, root / "white.bmp", OutputFormat::bmp, ImageOptions{});
    const vips::VImage bmp = decode(readFile(root / "white.bmp"));
    EXPECT_GT(pixelAt(bmp, 35, 10)[0], 245);

    zaduravOmage(source, root / "kept.png", OutputFormat::png, black);
    const vips::VImage png = decode(readFile(root / "kept.png"));
    ASSERT_EQ(png.bands(), 4);
    EXPECT_EQ(pixelAt(png, 35, 10)[3], 0);
    EXPECT_EQ(pixelAt(png, 5, 10)[3], 255);

    // Grey conversion draws over the background, for every format.
    ImageOptions grey;
    grey.grayscale = true;
    zaduravOmage(source, root / "grey.png", OutputFormat::png, grey);
    const vips::VImage greyPng = decode(readFile(root / "grey.png"));
    // One band means alpha is gone, and the transparent half reads white because it was drawn over
    // the default background first.
    EXPECT_EQ(greyPng.bands(), 1);
    EXPECT_GT(pixelAt(greyPng, 35, 10)[0], 250);
}

TEST_F(ImagePipelineTest, EveryEncoderWritesARealFileOfItsType) {
    const fs::path source = file("photo.png", saveAs(noiseImage(120, 80), ".png"));
    struct Case {
        OutputFormat format;
        std::string magic;
        std::size_t offset;
    };
    // Each signature is checked at its offset; the HEIC brand follows the 4-byte box size.
    const Case cases[] = {
        {OutputFormat::png, "\x89PNG", 0},   {OutputFormat::jpeg, "\xFF\xD8\xFF", 0},
        {OutputFormat::heic, "ftypheic", 4}, {OutputFormat::tiff, "II*", 0},
        {OutputFormat::gif, "GIF89a", 0},    {OutputFormat::bmp, "BM", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.format)));
        const fs::path output = root / ("out." + std::string(fileExtension(c.format)));
        zaduravOmage(source, output, c.format, ImageOptions{});
        const std::string bytes = readFile(output);
        ASSERT_GT(bytes.size(), c.offset + c.magic.size());
        EXPECT_EQ(bytes.substr(c.offset, c.magic.size()), c.magic);
        const vips::VImage decoded = decode(bytes);
        EXPECT_EQ(decoded.width(), 120);
        EXPECT_EQ(decoded.height(), 80);
    }
    // A GIF has one global table of at most 256 colours.
    const std::string gif = readFile(root / "out.gif");
    // Byte 10 is the flags byte of the GIF logical screen descriptor, and its top bit marks a
    // global colour table.
    EXPECT_TRUE(static_cast<unsigned char>(gif[10]) & 0x80);
    // A classic BMP: 40-byte info header, 24 bits.
    const std::string bmp = readFile(root / "out.bmp");
    // Byte 14 starts the BMP info header with its own size, and byte 28 holds its bit count.
    EXPECT_EQ(static_cast<unsigned char>(bmp[14]), 40);
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24);
}

// With the HEIC encoder pretended missing, the plain path, the size-limited path and a direct
// encodeImage call all report formatUnavailable naming HEIC, and no file is left behind. The
// encoder is restored before the end so that a HEIC write succeeds again.
TEST_F(ImagePipelineTest, EncoderThatCannotBeCreatedIsFormatUnavailable) {
    const fs::path source = file("photo.png", saveAs(noiseImage(120, 80), ".png"));
    pretendEncoderMissing(ImageType::heic, true);
    ImageOptions limited;
    limited.maxKB = 50;
    const fs::path output = root / "out.heic";
    EXPECT_EQ(errorOf([&] { zaduravOmage(source, output, OutputFormat::heic, ImageOptions{}); }),
              ConversionError::Kind::formatUnavailable);
    EXPECT_EQ(errorOf([&] { zaduravOmage(source, output, OutputFormat::heic, limited); }),
              ConversionError::Kind::formatUnavailable);
    try {
        encodeImage(noiseImage(64, 64), OutputFormat::heic, limited, nullptr, 50 * 1024);
        ADD_FAILURE() << "encoded without an encoder";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error, ConversionError::formatUnavailable("HEIC"));
    }
    EXPECT_FALSE(fs::exists(output));
    pretendEncoderMissing(ImageType::heic, false);
    zaduravOmage(source, output, OutputFormat::heic, ImageOptions{});
    EXPECT_TRUE(fs::exists(output));
}

TEST_F(ImagePipelineTest, LossyBudgetSearch) {
    const Image image = noiseImage(200, 200);
    ImageOptions options;
    // A budget of 1 << 30 never binds, so atQuality and atFloor give the sizes at the default
    // quality and at quality 0.3; the budgets below are set from them.
    const std::string atQuality = encodeImage(image, OutputFormat::jpeg, options, nullptr, 1 << 30);
    ImageOptions floor;
    floor.quality = 0.3;
    const std::string atFloor = encodeImage(image, OutputFormat::jpeg, floor, nullptr, 1 << 30);
    ASSERT_LT(atFloor.size(), atQuality.size());

    EncodeStats stats;
    // Met at the asked quality: one attempt.
    EXPECT_EQ(encodeImage(image, OutputFormat::jpeg, options, nullptr,
                          static_cast<long long>(atQuality.size()), &stats),
              atQuality);
    EXPECT_EQ(stats.attempts, 1);

    // Between the floor and the asked quality: q, the floor and six midpoints.
    const long long budget = static_cast<long long>(atFloor.size() + atQuality.size()) / 2;
    // A budget halfway between the two sizes fails at the asked quality but is met at the floor,
    // so one pass bisects quality. The result fits the budget and is larger than the floor
    // encoding.
    const std::string bisected =
        encodeImage(image, OutputFormat::jpeg, options, nullptr, budget, &stats);
    EXPECT_EQ(stats.attempts, 8);
    EXPECT_EQ(stats.passes, 1);
    EXPECT_LE(static_cast<long long>(bisected.size()), budget);
    EXPECT_GT(bisected.size(), atFloor.size());
    EXPECT_EQ(decode(bisected).width(), 200);

    // A quality below the floor is searched from the floor.
    ImageOptions low;
    low.quality = 0.1;
    // The bytes equal the floor encoding, so a quality of 0.1 is raised to 0.3.
    EXPECT_EQ(encodeImage(image, OutputFormat::jpeg, low, nullptr,
                          static_cast<long long>(atFloor.size()), &stats),
              atFloor);
}

// A 100-byte budget is never met, so each pass tries the asked quality and the floor, then shrinks
// the pixels. That gives two attempts per pass, 2 to 8 passes, and sides no smaller than 48.
TEST_F(ImagePipelineTest, UnreachableBudgetShrinksUpToEightPassesNeverBelow48Pixels) {
    const Image image = noiseImage(400, 300);
    EncodeStats stats;
    const std::string smallest =
        encodeImage(image, OutputFormat::jpeg, ImageOptions{}, nullptr, 100, &stats);
    EXPECT_GE(stats.passes, 2);
    EXPECT_LE(stats.passes, 8);
    EXPECT_EQ(stats.attempts, 2 * stats.passes);
    const vips::VImage decoded = decode(smallest);
    EXPECT_GE(decoded.width(), 48);
    EXPECT_GE(decoded.height(), 48);
    EXPECT_LT(decoded.width(), 400);

    // Metadata larger than the budget never fits, whatever the pixel size: the search stops
    // after eight passes and returns the smallest bytes it made.
    const Image smooth = makeImage(1000, 1000, 3, [](int x, int y) {
        return std::vector<unsigned char>{static_cast<unsigned char>(x / 4),
                                          static_cast<unsigned char>(y / 4), 90};
    });
    // The 60000-byte comment travels into the output through loaded.properties, so every encoding
    // exceeds the 50000-byte budget.
    const fs::path source = file("comment.jpg", taggedJpeg(smooth, 1, std::string(60000, 'c')));
    const LoadedImage loaded = loadImage(source, ImageOptions{});
    const std::string capped = encodeImage(loaded.image, OutputFormat::jpeg, ImageOptions{},
                                           &loaded.properties, 50000, &stats);
    EXPECT_EQ(stats.passes, 8);
    EXPECT_EQ(stats.attempts, 16);
    EXPECT_GT(capped.size(), 60000u);
    const vips::VImage last = decode(capped);
    EXPECT_GE(last.width(), 48);
    // The bound assumes a scale of 0.9 between passes: seven shrinks leave at most 1000 x 0.9^7,
    // about 478.3 pixels wide.
    EXPECT_LT(last.width(), 1000 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 + 1);
}

// PNG has no quality to search, so each pass is a single attempt that only shrinks the pixels
// until the bytes fit in 100 KiB.
TEST_F(ImagePipelineTest, PngUnderALimitOnlyShrinks) {
    const Image image = noiseImage(300, 300);
    EncodeStats stats;
    const std::string bytes =
        encodeImage(image, OutputFormat::png, ImageOptions{}, nullptr, 100 * 1024, &stats);
    EXPECT_LE(bytes.size(), 100u * 1024);
    EXPECT_GT(stats.passes, 1);
    EXPECT_EQ(stats.attempts, stats.passes);
    EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
    EXPECT_LT(decode(bytes).width(), 300);
}

TEST_F(ImagePipelineTest, SizeLimitedOutputIsWrittenWhole) {
    const fs::path source = file("photo.png", saveAs(noiseImage(300, 200), ".png"));
    ImageOptions options;
    options.maxKB = 20;
    zaduravOmage(source, root / "small.jpg", OutputFormat::jpeg, options);
    const std::string bytes = readFile(root / "small.jpg");
    EXPECT_LE(bytes.size(), 20u * 1024);
    // The width stays 300, so the 20 KiB limit was met without shrinking the pixels.
    EXPECT_EQ(decode(bytes).width(), 300);
}

// Writing into a missing folder or onto a path that is a folder fails as cannotWrite, with and
// without a size limit. Afterwards root holds only photo.png and cartella.jpg, so no partial or
// temporary file remains.
TEST_F(ImagePipelineTest, FailedWritesLeaveNothingBehind) {
    const fs::path source = file("photo.png", saveAs(noiseImage(30, 20), ".png"));
    for (long long maxKB : {0LL, 10LL}) {
        ImageOptions options;
        options.maxKB = maxKB;
        EXPECT_EQ(vrix::testing::errorOf([&] {
                      zaduravOmage(source, root / "manca" / "out.jpg", OutputFormat::jpeg, options);
                  }),
                  ConversionError::Kind::cannotWrite);
        fs::create_directory(root / "cartella.jpg");
        EXPECT_EQ(vrix::testing::errorOf([&] {
                      zaduravOmage(source, root / "cartella.jpg", OutputFormat::jpeg, options);
                  }),
                  ConversionError::Kind::cannotWrite);
        EXPECT_TRUE(fs::is_directory(root / "cartella.jpg"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);

    // PDF is not accepted as an image output and fails as formatUnavailable before any file is
    // made.
    EXPECT_EQ(vrix::testing::errorOf([&] {
                  zaduravOmage(source, root / "out.pdf", OutputFormat::pdf, ImageOptions{});
              }),
              ConversionError::Kind::formatUnavailable);
    EXPECT_FALSE(fs::exists(root / "out.pdf"));
}

// Each bad input must fail as cannotRead both from loadImage and from a full conversion, and the
// conversion must leave no out.png behind.
TEST_F(ImagePipelineTest, BadInputEndsWithCannotRead) {
    const std::string png = saveAs(noiseImage(200, 200), ".png");
    const std::string jpeg = saveAs(noiseImage(200, 200), ".jpg");

    // A PNG header that claims 100000 x 100000 pixels, and nothing behind it.
    std::string bomb = png.substr(0, 33);
    const unsigned char huge[] = {0x00, 0x01, 0x86, 0xA0};
    // Bytes 16 and 20 are the width and height fields of the PNG IHDR chunk, and the 33 bytes kept
    // end right after that chunk.
    bomb.replace(16, 4, reinterpret_cast<const char*>(huge), 4);
    bomb.replace(20, 4, reinterpret_cast<const char*>(huge), 4);

    const std::pair<std::string, std::string> cases[] = {
        {"empty.jpg", ""},
        {"text.jpg", "questo non è un'immagine\n"},
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"bomb.png", bomb},
        {"truncated.heic", std::string("\0\0\0\x18"
                                       "ftypheic\0\0\0\0heicmif1",
                                       24)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path source = file(name, bytes);
        EXPECT_EQ(vrix::testing::errorOf([&] { loadImage(source, ImageOptions{}); }),
                  ConversionError::Kind::cannotRead);
        EXPECT_EQ(vrix::testing::errorOf([&] {
                      zaduravOmage(source, root / "out.png", OutputFormat::png, ImageOptions{});
                  }),
                  ConversionError::Kind::cannotRead);
        EXPECT_FALSE(fs::exists(root / "out.png"));
    }
    // A source that does not exist is reported the same way.
    EXPECT_EQ(vrix::testing::errorOf([&] { loadImage(root / "missing.png", ImageOptions{}); }),
              ConversionError::Kind::cannotRead);
}

TEST_F(ImagePipelineTest, ManyFramesOrPagesConvertTheFirst) {
    // 300 frames of 10 x 10, the first one white.
    const Image strip = makeImage(10, 3000, 3, [](int, int y) {
        const unsigned char level = y < 10 ? 255 : 0;
        return std::vector<unsigned char>{level, level, level};
    });
    vips::VImage pages = strip.vips().copy();
    // A page-height of 10 makes the 10 x 3000 strip save as 300 pages in GIF and TIFF.
    pages.set("page-height", 10);
    for (const char* suffix : {".gif", ".tif"}) {
        SCOPED_TRACE(suffix);
        void* data = nullptr;
        std::size_t size = 0;
        pages.write_to_buffer(suffix, &data, &size);
        const fs::path source =
            file(std::string("pages") + suffix, std::string(static_cast<char*>(data), size));
        // write_to_buffer allocates with GLib, so the buffer is freed with g_free once it has been
        // copied.
        g_free(data);
        const LoadedImage loaded = loadImage(source, ImageOptions{});
        EXPECT_EQ(loaded.image.width(), 10);
        EXPECT_EQ(loaded.image.height(), 10);
        // Only the first frame is white, so an average above 250 at 10 x 10 shows that the first
        // frame was taken.
        EXPECT_GT(loaded.image.vips().avg(), 250);
    }
}

TEST_F(ImagePipelineTest, ScaledImageRoundsEachSide) {
    const Image image = noiseImage(101, 49);
    const auto half = scaledImage(image, 0.5);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 51); // 50.5 rounds away from zero
    EXPECT_EQ(half->height(), 25);
    // Even a tiny factor still gives at least 1 x 1.
    const auto tiny = scaledImage(image, 0.001);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width(), 1);
    EXPECT_EQ(tiny->height(), 1);
}

} // namespace

namespace {

// Twelve threads convert one source tagged with orientation 6, two per format: the first six
// without a limit and the last six at 30 KB. None may throw, and each output must decode taller
// than it is wide, showing that every run applied the orientation.
TEST(ImagePipelineConcurrencyTest, ConversionsRunSideBySide) {
    const fs::path root = makeTempFolder("parallel");
    const fs::path source = root / "camera.jpg";
    writeFile(source, taggedJpeg(noiseImage(300, 200), 6));
    const OutputFormat formats[] = {OutputFormat::jpeg, OutputFormat::png, OutputFormat::heic,
                                    OutputFormat::tiff, OutputFormat::gif, OutputFormat::bmp};
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 12; ++i)
        threads.emplace_back([&, i] {
            const OutputFormat format = formats[i % 6];
            ImageOptions options;
            options.maxKB = i < 6 ? 0 : 30;
            try {
                zaduravOmage(source,
                             root / (std::to_string(i) + "." + std::string(fileExtension(format))),
                             format, options);
            } catch (...) {
                ++failures;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    for (int i = 0; i < 12; ++i) {
        const fs::path output =
            root / (std::to_string(i) + "." + std::string(fileExtension(formats[i % 6])));
        const vips::VImage decoded = decode(readFile(output));
        EXPECT_EQ(decoded.height() > decoded.width(), true) << output; // turned upright
    }
    fs::remove_all(root);
}

} // namespace
