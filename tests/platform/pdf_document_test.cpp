/*
 * Exercises PdfDocument and the PDF rewriting helpers on PDFs that the fixtures build in memory,
 * optionally edit through a QPDF callback, and write to a temporary folder to be opened by path.
 * The tests cover how opening fails, how rotation and the crop box shape page size, rendering and
 * its size limits, and where extracted text lines lie. The rewrite tests check that resaving drops
 * document attributes and that invisible text stays findable while leaving the page blank.
 */
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rewrite.h"
#include "platform/pdfwrite/pdf_writer.h"
#include "platform/text/text_frame_setter.h"
#include "support/pdf_fixtures.h"

#include <gtest/gtest.h>

namespace vrix::pdf {
namespace {

using namespace vrix::fixtures;

// The bytes are written to a file first because PdfDocument::open reads from a path; error tells
// why a null pointer came back.
std::unique_ptr<PdfDocument> openBytes(const TempDir& dir, const std::string& bytes,
                                       OpenError& error, const std::string& name = "doc.pdf") {
    writeFile(dir / name, bytes);
    return PdfDocument::open(dir / name, error);
}

// Average brightness (0 black, 255 white) of a pixel region of a bitmap.
double brightness(const PageBitmap& bitmap, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Each pixel takes four bytes and stride is the byte length of a row; only the first
            // three bytes are averaged, so the fourth never affects the result.
            const std::uint8_t* pixel = bitmap.data() + y * bitmap.stride() + x * 4;
            sum += (pixel[0] + pixel[1] + pixel[2]) / 3.0;
            ++count;
        }
    }
    // An empty region, where x1 <= x0 or y1 <= y0, returns -1 instead of dividing by zero.
    return count ? sum / count : -1;
}

TEST(PdfDocument, OpenErrorsTellLockedFromUnreadable) {
    TempDir dir;
    const std::string plain = makePdf({FixturePage{}});
    writeFile(dir / "plain.pdf", plain);
    ASSERT_TRUE(encrypt(dir / "plain.pdf", dir / "user.pdf", "user", "owner"));
    ASSERT_TRUE(encrypt(dir / "plain.pdf", dir / "owner.pdf", "", "owner"));
    writeFile(dir / "garbage.pdf", "this is not a pdf at all");
    writeFile(dir / "truncated.pdf", plain.substr(0, 40));

    struct Case {
        std::string name;
        OpenError expected;
    };
    // Only user.pdf counts as locked; owner.pdf must open without error despite being encrypted,
    // while junk bytes, a copy cut at 40 bytes and a missing file all read as unreadable.
    for (const Case& c :
         {Case{"user.pdf", OpenError::locked}, Case{"owner.pdf", OpenError::none},
          Case{"garbage.pdf", OpenError::unreadable}, Case{"truncated.pdf", OpenError::unreadable},
          Case{"missing.pdf", OpenError::unreadable}}) {
        OpenError error = OpenError::none;
        const auto document = PdfDocument::open(dir / c.name, error);
        EXPECT_EQ(error, c.expected) << c.name;
        // A document comes back exactly when the error stays none.
        EXPECT_EQ(document != nullptr, c.expected == OpenError::none) << c.name;
    }
}

TEST(PdfDocument, RotationAndDisplaySizeFollowTheCropBox) {
    TempDir dir;
    const std::string base = makePdf({FixturePage{}, FixturePage{}, FixturePage{}, FixturePage{}});
    const std::string edited = editPdf(base, [](QPDF& pdf) {
        for (int i = 0; i < 4; ++i) {
            setRotation(pdf, i, i * 90 + (i == 3 ? 360 : 0)); // 0, 90, 180, 630
            setCropBox(pdf, i, 100, 50, 400, 450);            // 300 x 400, off the origin
        }
    });
    OpenError error;
    const auto document = openBytes(dir, edited, error);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 4);
    // The 630 set on the fourth page reads back a full turn less, as 270.
    const int expectedRotation[] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(document->rotation(i), expectedRotation[i]) << i;
        const auto crop = document->cropBox(i);
        ASSERT_TRUE(crop);
        EXPECT_DOUBLE_EQ(crop->x, 100);
        EXPECT_DOUBLE_EQ(crop->y, 50);
        const auto size = document->displaySize(i);
        ASSERT_TRUE(size);
        // The crop box is 400 - 100 = 300 wide and 450 - 50 = 400 tall; at 90 or 270 degrees the
        // display size swaps to 400 x 300.
        const bool quarter = expectedRotation[i] % 180 != 0;
        EXPECT_DOUBLE_EQ(size->first, quarter ? 400 : 300) << i;
        EXPECT_DOUBLE_EQ(size->second, quarter ? 300 : 400) << i;
    }
    // Index 4 is one past the last page, so no size is given.
    EXPECT_FALSE(document->displaySize(4));
}

TEST(PdfDocument, RendersOverWhiteWithCropAndRotationApplied) {
    TempDir dir;
    // A black square in the top-left quarter of the crop box (crop = 100..300 x 100..300 from the
    // page's top left, so the square covers the crop box's own top-left quarter).
    FixturePage page;
    page.width = 400;
    page.height = 400;
    page.blackBoxes.push_back({100, 100, 100, 100});
    const std::string edited = editPdf(makePdf({page, page}), [](QPDF& pdf) {
        setCropBox(pdf, 0, 100, 100, 300, 300);
        setCropBox(pdf, 1, 100, 100, 300, 300);
        setRotation(pdf, 1, 90);
    });
    OpenError error;
    const auto document = openBytes(dir, edited, error);
    ASSERT_TRUE(document);

    // The 200 pt crop box at scale 2.0 fills the 400 x 400 bitmap, so each quarter of it is 200 px
    // square; the sampled regions keep 20 px from every edge and boundary.
    const auto upright = document->render(0, 2.0, 400, 400);
    ASSERT_TRUE(upright);
    EXPECT_LT(brightness(*upright, 20, 20, 180, 180), 5);    // top-left: black
    EXPECT_GT(brightness(*upright, 220, 20, 380, 180), 250); // top-right: white
    EXPECT_GT(brightness(*upright, 20, 220, 380, 380), 250); // bottom half: white

    // Turned a quarter clockwise, the top-left quarter moves to the top right.
    const auto turned = document->render(1, 2.0, 400, 400);
    ASSERT_TRUE(turned);
    EXPECT_LT(brightness(*turned, 220, 20, 380, 180), 5);
    EXPECT_GT(brightness(*turned, 20, 20, 180, 180), 250);
}

// A zero width, a width of 40000 even with a height of 10, and 20000 x 20000 are all refused,
// while a 10 x 10 bitmap renders.
TEST(PdfDocument, RefusesBitmapsBeyondTheLimits) {
    TempDir dir;
    OpenError error;
    const auto document = openBytes(dir, makePdf({FixturePage{}}), error);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->render(0, 1.0, 0, 10));
    EXPECT_FALSE(document->render(0, 1.0, 40000, 10));
    EXPECT_FALSE(document->render(0, 1.0, 20000, 20000));
    EXPECT_TRUE(document->render(0, 1.0, 10, 10));
}

TEST(PdfDocument, TextLinesCarryTheirBoundsFromTheCropBoxTop) {
    TempDir dir;
    FixturePage page;
    page.width = 500;
    page.height = 500;
    page.texts.push_back({"  Primo rigo  ", 150, 200, 20});
    page.texts.push_back({"Secondo", 150, 300, 10});
    const std::string edited = editPdf(makePdf({page}), [](QPDF& pdf) {
        setCropBox(pdf, 0, 100, 100, 400, 450); // top edge at 50 from the page top
    });
    OpenError error;
    const auto document = openBytes(dir, edited, error);
    ASSERT_TRUE(document);
    const auto lines = document->textLines(0);
    ASSERT_EQ(lines.size(), 2u);
    // The text comes back trimmed of surrounding spaces, yet its bounds start where the first
    // visible character is drawn.
    EXPECT_EQ(lines[0].text, "Primo rigo");
    EXPECT_EQ(lines[1].text, "Secondo");
    // "Primo rigo" sits on a baseline 200 pt down the page, 150 pt below the crop box's top.
    EXPECT_NEAR(lines[0].bounds.x, 50 + 2 * 5.56, 3); // after the two leading spaces
    // The bottom of the bounds sits a quarter of the 20 pt size below the baseline: 150 + 5 = 155,
    // within 6 pt.
    EXPECT_NEAR(lines[0].bounds.y + lines[0].bounds.height, 150 + 20 * 0.25, 6);
    EXPECT_NEAR(lines[0].bounds.height, 20, 6);
    EXPECT_GT(lines[0].bounds.width, lines[1].bounds.width);
    EXPECT_NE(document->fullText().find("Secondo"), std::string::npos);
}

TEST(PdfRewrite, ResaveDropsDocumentInformationAndXmp) {
    TempDir dir;
    const std::string withAttributes =
        editPdf(makePdf({FixturePage{}}), [](QPDF& pdf) { addDocumentAttributes(pdf); });
    writeFile(dir / "in.pdf", withAttributes);
    // Resaving must remove the trailer's /Info and the catalogue's /Metadata while keeping the
    // single page; bytes that only start like a PDF report opened as false.
    const auto resaved = resaveWithoutAttributes(dir / "in.pdf");
    ASSERT_TRUE(resaved.opened);
    ASSERT_TRUE(resaved.bytes);
    QPDF pdf;
    pdf.processMemoryFile("out", resaved.bytes->data(), resaved.bytes->size());
    EXPECT_FALSE(pdf.getTrailer().hasKey("/Info"));
    EXPECT_FALSE(pdf.getRoot().hasKey("/Metadata"));
    EXPECT_EQ(resaved.bytes->find("Mario Rossi"), std::string::npos);
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 1u);

    writeFile(dir / "bad.pdf", "%PDF-1.4\nnothing here");
    EXPECT_FALSE(resaveWithoutAttributes(dir / "bad.pdf").opened);
}

TEST(PdfRewrite, InvisibleTextIsFoundButNotPainted) {
    TempDir dir;
    PdfWriter writer;
    ASSERT_TRUE(writer.beginPage(300, 200));
    const Font font{"Helvetica", 20, false, false};
    // The 20 and 200 passed here reappear below as the line's expected left edge and width.
    drawTextLine(writer.context(), "Cercami qui", font, Color{}, 20, 100, 200);
    const auto drawn = writer.finish();
    ASSERT_TRUE(drawn);
    const auto bytes = makeTextInvisible(*drawn);
    ASSERT_TRUE(bytes);
    writeFile(dir / "out.pdf", *bytes);
    // The text must still be extractable after the rewrite, even though the render below shows
    // nothing.
    EXPECT_NE(pdftotext(dir / "out.pdf").find("Cercami qui"), std::string::npos);
    // qpdf runs as an external command with its output discarded; exit status 0 means its check
    // reported no errors.
    EXPECT_EQ(std::system(("qpdf --check " + quoted(dir / "out.pdf") + " >/dev/null 2>&1").c_str()),
              0);
    QPDF pdf;
    pdf.processMemoryFile("out", bytes->data(), bytes->size());
    EXPECT_FALSE(pdf.getTrailer().hasKey("/Info")); // cairo's producer entry is gone too

    OpenError error;
    const auto document = PdfDocument::open(dir / "out.pdf", error);
    ASSERT_TRUE(document);
    const auto bitmap = document->render(0, 1.0, 300, 200);
    ASSERT_TRUE(bitmap);
    // An average of exactly 255 means every pixel's first three bytes are 255, so no glyph was
    // painted anywhere.
    EXPECT_EQ(brightness(*bitmap, 0, 0, 300, 200), 255);
    // The stretched line spans the width it was given.
    const auto lines = document->textLines(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].bounds.x, 20, 2);
    EXPECT_NEAR(lines[0].bounds.width, 200, 8);

    // Input that is no PDF yields no bytes.
    EXPECT_FALSE(makeTextInvisible("not a pdf"));
}

} // namespace
} // namespace vrix::pdf
