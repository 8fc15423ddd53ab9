/*
 * Tests PdfWriter, which draws pages through a cairo context and hands back the finished PDF as
 * bytes, along with JPEG helpers that read a header and strip metadata segments. PdfInspector
 * parses the output to check page sizes and rendered pixels. The order of calls is beginPage,
 * drawing, then finish, which yields bytes only once.
 */
#include "platform/pdfwrite/pdf_writer.h"
#include "support/pdf_probe.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <vips/vips8>

namespace vrix {
namespace {

using test::countOccurrences;
using test::PdfInspector;

// Builds a horizontal ramp: 128 - 68 = 60 at x = 0, rising by one every 8 pixels to about 97 at x
// = 299, saved as an 80-quality JPEG with metadata stripped.
std::string makeJpeg(int width, int height, int bands) {
    // A failed VIPS_INIT yields an empty string.
    if (VIPS_INIT("pdf_writer_test"))
        return {};
    vips::VImage image =
        vips::VImage::black(width, height, vips::VImage::option()->set("bands", bands)) + 128;
    image = (image - 68 + vips::VImage::xyz(width, height)[0] / 8).cast(VIPS_FORMAT_UCHAR);
    if (bands == 3)
        image.set("interpretation", VIPS_INTERPRETATION_sRGB);
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buffer, &size,
                          vips::VImage::option()->set("Q", 80)->set("strip", true));
    std::string out(static_cast<const char*>(buffer), size);
    // write_to_buffer leaves the buffer to the caller, so it is freed with g_free once copied into
    // the string.
    g_free(buffer);
    return out;
}

TEST(PdfWriter, PagesKeepTheirOwnMediaBoxesAndNoCreationDate) {
    PdfWriter writer;
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer.beginPage(842, 631.5));
    writer.endPage();
    ASSERT_TRUE(writer.beginPage(612, 792));
    cairo_rectangle(writer.context(), 10, 10, 100, 100);
    cairo_fill(writer.context());
    const std::optional<std::string> pdf = writer.finish();
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->find("/CreationDate"), std::string::npos);
    EXPECT_EQ(pdf->find("/Creator"), std::string::npos);
    PdfInspector doc(*pdf);
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_NEAR(doc.pageSize(0).first, 842, 0.01);
    EXPECT_NEAR(doc.pageSize(0).second, 631.5, 0.01);
    EXPECT_NEAR(doc.pageSize(1).first, 612, 0.01);
    EXPECT_NEAR(doc.pageSize(1).second, 792, 0.01);
}

TEST(PdfWriter, EmbedsJpegBytesOnceAndUnchanged) {
    for (int bands : {3, 1}) {
        const std::string jpeg = makeJpeg(300, 200, bands);
        ASSERT_GT(jpeg.size(), 100u);
        PdfWriter writer;
        ASSERT_TRUE(writer.beginPage(300, 200));
        ASSERT_TRUE(writer.drawJpeg(jpeg, {0, 0, 300, 200}));
        const std::optional<std::string> pdf = writer.finish();
        ASSERT_TRUE(pdf);
        // Finding the whole JPEG exactly once shows its bytes went in unchanged and not
        // duplicated; one /DCTDecode means one image object.
        EXPECT_EQ(countOccurrences(*pdf, jpeg), 1) << bands << " bands";
        EXPECT_EQ(countOccurrences(*pdf, "/DCTDecode"), 1);
        // The picture is there: the page's centre is not white.
        PdfInspector doc(*pdf);
        // Pixel (150, 100) is the centre of the 300 x 200 page, and the ramp's greys keep it off
        // white.
        EXPECT_NE(doc.pixel(0, 150, 100), 0xFFFFFFu);
    }
}

TEST(PdfWriter, RefusesBytesThatAreNotAJpeg) {
    const std::string jpeg = makeJpeg(40, 30, 3);
    struct Case {
        std::string name;
        std::string bytes;
        bool usable;
    };
    std::string zeroWidth = jpeg;
    // The case name treats the two bytes at offsets 7 and 8 from this marker as the width; zeroing
    // them must make the JPEG unusable.
    const std::size_t sof = zeroWidth.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    zeroWidth[sof + 7] = 0;
    zeroWidth[sof + 8] = 0;
    const Case cases[] = {
        {"valid", jpeg, true},
        {"empty", "", false},
        {"png signature", "\x89PNG\r\n\x1a\n0000", false},
        {"cut in the headers", jpeg.substr(0, 20), false},
        {"zero width", zeroWidth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<JpegInfo> info = readJpegInfo(c.bytes);
        EXPECT_EQ(info.has_value(), c.usable);
        if (info) {
            EXPECT_EQ(info->width, 40);
            EXPECT_EQ(info->height, 30);
            EXPECT_EQ(info->components, 3);
        }
        PdfWriter writer;
        ASSERT_TRUE(writer.beginPage(100, 100));
        EXPECT_EQ(writer.drawJpeg(c.bytes, {0, 0, 100, 100}), c.usable);
        // A refused JPEG leaves the page intact, so finish still succeeds.
        EXPECT_TRUE(writer.finish());
    }
}

TEST(PdfWriter, JpegMetadataSegmentsAreDroppedAndEverythingElseKept) {
    const std::string jpeg = makeJpeg(64, 48, 3);
    ASSERT_EQ(jpeg.compare(0, 2, "\xFF\xD8"), 0);
    const auto segment = [](unsigned char marker, const std::string& body) {
        // The length counts its own two bytes plus the body and is written high byte first: a
        // 14-byte body gives 16, bytes 0x00 0x10.
        const std::size_t length = body.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)} +
               body;
    };
    static constexpr char exifBody[] = "Exif\0\0MM-GPS-SECRET";
    // sizeof includes the terminating NUL, so the -1 keeps the embedded NULs but drops the
    // terminator.
    const std::string exif = segment(0xE1, std::string(exifBody, sizeof exifBody - 1));
    const std::string iptc = segment(0xED, "Photoshop 3.0 IPTC-SECRET");
    const std::string comment = segment(0xFE, "COMMENT-SECRET");
    const std::string icc = segment(0xE2, "ICC_PROFILE-KEPT");
    const std::string dressed = jpeg.substr(0, 2) + exif + icc + iptc + comment + jpeg.substr(2);
    const std::optional<std::string> stripped = jpegWithoutMetadata(dressed);
    ASSERT_TRUE(stripped);
    // Only the 0xE2 segment survives, still right after the first two bytes; the 0xE1, 0xED and
    // 0xFE segments go and the rest is unchanged.
    EXPECT_EQ(*stripped, jpeg.substr(0, 2) + icc + jpeg.substr(2));
    EXPECT_FALSE(jpegWithoutMetadata("not a jpeg"));
    // A cut at 30 bytes ends inside the added segments, so it yields nothing.
    EXPECT_FALSE(jpegWithoutMetadata(dressed.substr(0, 30)));
}

TEST(PdfWriter, PixelsKeepTransparencyAndFillTheirRectangle) {
    // 2 x 2 RGBA: left column opaque red, right column fully transparent.
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    PdfWriter writer;
    ASSERT_TRUE(writer.beginPage(200, 100));
    // The 4 and 8 here fit a 2-pixel row of 4-byte pixels; the refused call below changes them to
    // 5 and 10.
    ASSERT_TRUE(writer.drawPixels({rgba, 2, 2, 4, 8}, {0, 0, 200, 100}));
    const std::optional<std::string> pdf = writer.finish();
    ASSERT_TRUE(pdf);
    EXPECT_NE(pdf->find("/SMask"), std::string::npos);
    PdfInspector doc(*pdf);
    // The 2-pixel-wide image is stretched over the 200 pt page, so x 20 lies in the red column and
    // x 180 in the transparent one.
    EXPECT_EQ(doc.pixel(0, 20, 50), 0xFF0000u);
    EXPECT_EQ(doc.pixel(0, 180, 50), 0xFFFFFFu); // the page shows through

    PdfWriter refused;
    ASSERT_TRUE(refused.beginPage(10, 10));
    EXPECT_FALSE(refused.drawPixels({rgba, 2, 2, 5, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(refused.drawPixels({nullptr, 2, 2, 4, 8}, {0, 0, 10, 10}));
}

TEST(PdfWriter, ADocumentWithoutPagesStillHasOne) {
    PdfWriter writer;
    const std::optional<std::string> pdf = writer.finish();
    ASSERT_TRUE(pdf);
    PdfInspector doc(*pdf);
    // finish adds a page when none was begun, so the output still has one page.
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_FALSE(writer.finish()); // once only
}

} // namespace
} // namespace vrix
