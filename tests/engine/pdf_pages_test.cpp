/*
 * Checks the page layout arithmetic in pdf_layout and the PDFs that renderPDF and imagePagePDF
 * produce, reading each result back through PdfInspector: page count and size, extracted text,
 * glyph boxes and pixel colours. Text tests build input with plainText or renderMarkdown and
 * compare the extracted words with the source, so lost, repeated or reordered text fails. Image
 * tests write PNG or JPEG sources with libvips into a TempDir and inspect the embedded streams and
 * the rendered pixels. Glyph coordinates are in points with y growing downward, as the checks of
 * the top margin at 56 and the footer at h - 42.5 show.
 */
#include "engine/conversion_error.h"
#include "engine/markdown.h"
#include "engine/pdf_pages.h"
#include "support/pdf_probe.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <vips/vips8>

namespace vrix {
namespace {

using test::PdfInspector;
using test::words;
namespace fs = std::filesystem;

class TempDir {
public:
    // The random suffix keeps directories from runs that overlap apart.
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("vrix-pdfpages-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload of remove_all reports failure instead of throwing, so cleanup
        // never throws from the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

AttributedString plainText(const std::string& s, double size = 12) {
    // The whole string is one run: system font at the given size, black, with line spacing 2.
    TextAttributes a;
    a.font = Font::system(size);
    a.foreground = Color::black();
    ParagraphStyle style;
    style.lineSpacing = 2;
    a.paragraphStyle = style;
    return AttributedString(s, a);
}

std::string numberedLines(int count) {
    // Every line carries its own number, so a dropped or repeated line changes the word list the
    // tests compare.
    std::string s;
    for (int i = 1; i <= count; ++i)
        s += "Riga" + std::to_string(i) + " del documento\n";
    return s;
}

// A PNG of the given size: opaque grey, or a transparent left half when asked.
fs::path writePng(const fs::path& dir, int width, int height, bool transparentLeft = false) {
    // VIPS_INIT returns nonzero on failure, and the helper then returns an empty path.
    if (VIPS_INIT("pdf_pages_test"))
        return {};
    // A three-band black image plus 90 gives grey 90 in every band.
    vips::VImage rgb =
        vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + 90;
    // Band 0 of xyz is each pixel's x. Pixels left of width / 2 get alpha 0 when transparentLeft
    // is set, and every other pixel gets 255.
    vips::VImage alpha = (vips::VImage::xyz(width, height)[0] < width / 2)
                             .ifthenelse(transparentLeft ? 0 : 255, 255);
    // The cast brings every band back to 8 bits, so the file is an 8-bit RGBA PNG.
    vips::VImage image = rgb.bandjoin(alpha).cast(VIPS_FORMAT_UCHAR);
    image.set("interpretation", VIPS_INTERPRETATION_sRGB);
    // The name carries the size and the alpha flag, so several images can share one TempDir.
    const fs::path path = dir / ("img-" + std::to_string(width) + "x" + std::to_string(height) +
                                 (transparentLeft ? "-alpha" : "") + ".png");
    image.write_to_file(path.c_str());
    return path;
}

TEST(PdfLayout, ImagePageGeometry) {
    struct Case {
        std::string name;
        double width, height;
        ImagePageMode mode;
        Paper paper;
        MarginSize margins;
        PageOrientation orientation;
        double pageW, pageH, picX, picY, picW, picH;
    };
    // A4 landscape is 841.89 x 595.28 points. Taking the normal 56-point margins off each side
    // leaves a frame of 729.89 x 483.28.
    const double landscapeFrameW = 841.89 - 112, landscapeFrameH = 595.28 - 112;
    // A 3000 x 2000 picture is limited by the frame's height: 483.28 / 2000 ≈ 0.2416, so its width
    // is 724.92, centred with about 2.49 points spare on each side.
    const double wideScale = landscapeFrameH / 2000;
    // fitImage caps the longest side at 842 points with the page the picture's own size: 4000 x
    // 3000 × 842/4000 gives 842 x 631.5, and 600 x 400 stays as it is. fullPage turns the page to
    // match the picture, and a square counts as upright even when landscape is asked. On letter
    // with wide 85-point margins the frame is 442 x 622, so 10 x 20 is scaled up by 31.1 to 311 x
    // 622 at x = 85 + 65.5.
    const Case cases[] = {
        {"large shrinks to 842", 4000, 3000, ImagePageMode::fitImage, Paper::a4, MarginSize::normal,
         PageOrientation::portrait, 842, 631.5, 0, 0, 842, 631.5},
        {"small keeps its size", 600, 400, ImagePageMode::fitImage, Paper::a4, MarginSize::normal,
         PageOrientation::portrait, 600, 400, 0, 0, 600, 400},
        {"tall", 1000, 2000, ImagePageMode::fitImage, Paper::a4, MarginSize::normal,
         PageOrientation::portrait, 421, 842, 0, 0, 421, 842},
        {"wide on A4", 3000, 2000, ImagePageMode::fullPage, Paper::a4, MarginSize::normal,
         PageOrientation::portrait, 841.89, 595.28, 56 + (landscapeFrameW - 3000 * wideScale) / 2,
         56, 3000 * wideScale, 483.28},
        {"square is upright", 1000, 1000, ImagePageMode::fullPage, Paper::a4, MarginSize::small,
         PageOrientation::landscape, 595.28, 841.89, 28, 28 + (841.89 - 56 - 539.28) / 2, 539.28,
         539.28},
        {"small is enlarged", 10, 20, ImagePageMode::fullPage, Paper::letter, MarginSize::wide,
         PageOrientation::portrait, 612, 792, 85 + (442 - 311) / 2.0, 85, 311, 622},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentOptions o;
        o.imagePage = c.mode;
        o.paper = c.paper;
        o.margins = c.margins;
        o.orientation = c.orientation;
        const pdf_layout::PageGeometry g = pdf_layout::imagePageGeometry(c.width, c.height, o);
        EXPECT_NEAR(g.pageWidth, c.pageW, 0.01);
        EXPECT_NEAR(g.pageHeight, c.pageH, 0.01);
        EXPECT_NEAR(g.pictureX, c.picX, 0.01);
        EXPECT_NEAR(g.pictureY, c.picY, 0.01);
        EXPECT_NEAR(g.pictureWidth, c.picW, 0.01);
        EXPECT_NEAR(g.pictureHeight, c.picH, 0.01);
    }
    // The example picture of 724.92 x 483.28 points.
    DocumentOptions o;
    // With every other option at its default, fullPage gives the 724.92 width worked out above.
    o.imagePage = ImagePageMode::fullPage;
    EXPECT_NEAR(pdf_layout::imagePageGeometry(3000, 2000, o).pictureWidth, 724.92, 0.005);
}

TEST(PdfLayout, JpegBudgetAndFooterText) {
    // Every case fits max(8000, maxKB × 1024 − 6000). For 13, 13312 − 6000 = 7312 is raised to
    // 8000; for 14, 14336 − 6000 = 8336.
    const std::pair<long long, long long> budgets[] = {
        {1, 8000}, {10, 8000}, {13, 8000}, {14, 8336}, {100, 96400}, {4096, 4194304 - 6000}};
    for (const auto& [maxKB, budget] : budgets)
        EXPECT_EQ(pdf_layout::jpegBudget(maxKB), budget) << maxKB;
    // 2^60 KB × 1024 is past the range of long long, so a positive result shows the product did
    // not overflow.
    EXPECT_GT(pdf_layout::jpegBudget(1LL << 60), 0); // no overflow
    // The footer text has spaces around the slash. Extraction drops them, which is why later
    // checks expect forms like "1/3".
    EXPECT_EQ(pdf_layout::pageNumberText(3, 12), "3 / 12");
}

TEST(RenderPdf, PageSizesFollowPaperAndOrientation) {
    struct Case {
        Paper paper;
        PageOrientation orientation;
        double w, h;
    };
    // Sizes are in points. Landscape swaps the sides: letter 612 x 792 becomes 792 x 612, and A5
    // becomes 595.28 x 419.53.
    const Case cases[] = {{Paper::letter, PageOrientation::landscape, 792, 612},
                          {Paper::a4, PageOrientation::portrait, 595.28, 841.89},
                          {Paper::a5, PageOrientation::landscape, 595.28, 419.53}};
    for (const Case& c : cases) {
        DocumentOptions o;
        o.paper = c.paper;
        o.orientation = c.orientation;
        PdfInspector doc(renderPDF(plainText("testo"), o));
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_NEAR(doc.pageSize(0).first, c.w, 0.01);
        EXPECT_NEAR(doc.pageSize(0).second, c.h, 0.01);
    }
}

TEST(RenderPdf, PlainTextComesBackInOrderAcrossPagesWithEmbeddedSubsets) {
    const std::string source = numberedLines(300);
    const std::string pdf = renderPDF(plainText(source), DocumentOptions{});
    PdfInspector doc(pdf);
    EXPECT_GT(doc.pageCount(), 3);
    EXPECT_EQ(words(doc.allText()), words(source)); // no line lost or repeated
    // FontFile2 marks an embedded TrueType font, ToUnicode lets the text be extracted, and a
    // "+DejaVuSans" name is the prefix form used for a font subset.
    EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);
    EXPECT_NE(pdf.find("/ToUnicode"), std::string::npos);
    EXPECT_NE(pdf.find("+DejaVuSans"), std::string::npos);
    // Text starts at the top-left corner of the margins.
    const std::vector<test::Glyph> glyphs = doc.glyphs(0);
    ASSERT_FALSE(glyphs.empty());
    // With the default normal margins, the first glyph's box starts at 56 on both axes. The
    // vertical tolerance is looser, to allow for line spacing.
    EXPECT_NEAR(glyphs.front().x1, 56, 1.5);
    EXPECT_NEAR(glyphs.front().y1, 56, 3);
}

TEST(RenderPdf, AParagraphTallerThanAPageIsSplitByLines) {
    // A single paragraph of 2500 words cannot move whole to a new page, so it must be broken
    // between lines without losing or repeating words.
    std::string paragraph;
    for (int i = 0; i < 2500; ++i)
        paragraph += "parola" + std::to_string(i) + " ";
    const std::string source = "Titolo\n" + paragraph + "\nCoda";
    PdfInspector doc(renderPDF(plainText(source), DocumentOptions{}));
    EXPECT_GT(doc.pageCount(), 2);
    EXPECT_EQ(words(doc.allText()), words(source));
}

TEST(RenderPdf, PageNumbersAreCentredBelowTheText) {
    DocumentOptions o;
    o.pageNumbers = true;
    o.margins = MarginSize::wide;
    // Wide margins with 100 lines give exactly three pages, each carrying a footer.
    PdfInspector doc(renderPDF(plainText(numberedLines(100)), o));
    ASSERT_EQ(doc.pageCount(), 3);
    const auto [w, h] = doc.pageSize(0);
    for (int page = 0; page < 3; ++page) {
        // Text extraction drops the narrow spaces of the 9-point footer.
        const std::string expected = std::to_string(page + 1) + "/3";
        // The footer is the page's lowest text line.
        std::vector<test::Glyph> glyphs = doc.glyphs(page);
        // The lowest glyph bottom on the page marks the footer line.
        double maxY = 0;
        for (const test::Glyph& g : glyphs)
            maxY = std::max(maxY, g.y2);
        std::string footer;
        double left = 1e9, right = 0, bottom = 0;
        for (const test::Glyph& g : glyphs) {
            // Glyphs ending more than 3 points above that line belong to the body. Spaces are
            // skipped, so the footer reads as "1/3".
            if (g.y2 < maxY - 3 || g.text == "\n")
                continue;
            if (g.text != " ") {
                footer += g.text;
                left = std::min(left, g.x1);
                right = std::max(right, g.x2);
                bottom = std::max(bottom, g.y2);
            }
        }
        EXPECT_EQ(footer, expected);
        // The footer's centre must match the page's centre.
        EXPECT_NEAR((left + right) / 2, w / 2, 1.0);
        // Baseline 42.5 points above the bottom edge; the box reaches just below it.
        EXPECT_NEAR(bottom, h - 42.5, 3.5);
    }
}

TEST(RenderPdf, PageNumbersTakeAFooterBandFromTheText) {
    DocumentOptions o;
    PdfInspector without(renderPDF(plainText(numberedLines(600)), o));
    o.pageNumbers = true;
    PdfInspector with(renderPDF(plainText(numberedLines(600)), o));
    const auto [w, h] = with.pageSize(0);
    // Without numbers the text reaches into the band; with them no line does (the footer's own
    // glyphs lie below h - 56).
    double lowestWithout = 0;
    // Page 0 of 600 lines is full, so without numbers its lowest line ends within 18 points above
    // the bottom margin at h - 56.
    for (const test::Glyph& g : without.glyphs(0))
        lowestWithout = std::max(lowestWithout, g.y2);
    EXPECT_GT(lowestWithout, h - 56 - 18);
    EXPECT_LE(lowestWithout, h - 56 + 0.5);
    for (const test::Glyph& g : with.glyphs(0)) {
        // Only glyphs above the margin are checked, because the footer's own glyphs lie below it.
        // None may enter the 18-point band.
        if (g.text != "\n" && g.y2 < h - 56) {
            EXPECT_LT(g.y2, h - 56 - 18 + 0.5);
        }
    }
}

// Empty text still gives one page. With numbering on, the footer "1/1" is its only text.
TEST(RenderPdf, AnEmptyTextGivesOneBlankPage) {
    DocumentOptions o;
    EXPECT_EQ(PdfInspector(renderPDF(AttributedString{}, o)).pageCount(), 1);
    o.pageNumbers = true;
    PdfInspector numbered(renderPDF(AttributedString{}, o));
    ASSERT_EQ(numbered.pageCount(), 1);
    EXPECT_EQ(words(numbered.text(0)), (std::vector<std::string>{"1/1"}));
}

TEST(RenderPdf, MarkdownKeepsItsTextIndentsAndAlignment) {
    const std::string source =
        "# Titolo\nUn paragrafo con **grassetto** e *corsivo*.\n- voce uno\n  - voce annidata\n"
        "> citazione\n```\ncodice  allineato\n```\n---\n1. primo\n";
    const AttributedString text = renderMarkdown(source, Font::system(12), false);
    PdfInspector doc(renderPDF(text, DocumentOptions{}));
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(words(doc.allText()), words(text.string()));
    const std::vector<test::Glyph> glyphs = doc.glyphs(0);
    // Finds the first occurrence of the word and converts its byte offset to a glyph index,
    // stepping by each UTF-8 sequence length from GLib's g_utf8_skip. This relies on text(0)
    // having one glyph per character.
    auto xOf = [&](const std::string& word) {
        const std::string all = doc.text(0);
        std::size_t at = all.find(word);
        // Glyph index of the byte offset.
        std::size_t index = 0;
        for (std::size_t i = 0; i < at;
             i += static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(all[i])]))
            ++index;
        return glyphs.at(index).x1;
    };
    const double m = 56;
    EXPECT_NEAR(xOf("Titolo"), m, 2);
    // Expected offsets from the 56-point margin: bullet 6, item text 22, nested item 40, quote 18,
    // code block 14. Numbered items share the item indent.
    EXPECT_NEAR(xOf("\u2022"), m + 6, 2);
    EXPECT_NEAR(xOf("voce"), m + 22, 1.5);
    // Searching for "voce annidata" skips the first "voce", which belongs to "voce uno".
    EXPECT_NEAR(xOf("voce annidata"), m + 40, 1.5);
    EXPECT_NEAR(xOf("citazione"), m + 18, 1.5);
    EXPECT_NEAR(xOf("codice"), m + 14, 1.5);
    EXPECT_NEAR(xOf("primo"), m + 22, 1.5);

    // Centred and right-aligned paragraphs.
    AttributedString aligned;
    for (TextAlignment a : {TextAlignment::center, TextAlignment::right}) {
        TextAttributes attrs;
        attrs.font = Font::system(12);
        ParagraphStyle style;
        style.alignment = a;
        attrs.paragraphStyle = style;
        aligned.append(a == TextAlignment::center ? "centro\n" : "destra\n", attrs);
    }
    PdfInspector alignedDoc(renderPDF(aligned, DocumentOptions{}));
    const std::vector<test::Glyph> ag = alignedDoc.glyphs(0);
    // Glyphs 0–5 are "centro", 6 is its newline, and 7–12 are "destra", so at least 13 are needed.
    ASSERT_GE(ag.size(), 13u);
    // The centred word's midpoint is at half of 595.28. The right-aligned word ends at the right
    // margin, 595.28 − 56.
    EXPECT_NEAR((ag[0].x1 + ag[5].x2) / 2, 595.28 / 2, 1.5);
    EXPECT_NEAR(ag[12].x2, 595.28 - 56, 1.5);
}

TEST(RenderPdf, HostileTextRendersWhole) {
    // Invalid bytes, NULs and controls straight in the styled text.
    const std::string raw("inizio \xC3\x28\xFF\0 \x01\x1B[31m fine\n", 25);
    PdfInspector bad(renderPDF(plainText(raw), DocumentOptions{}));
    ASSERT_EQ(bad.pageCount(), 1);
    EXPECT_NE(bad.allText().find("fine"), std::string::npos);

    // 100000 empty lines become pages of empty lines.
    const AttributedString empties =
        renderMarkdown(std::string(100000, '\n'), Font::system(12), false);
    // 100000 newlines through renderMarkdown become more than 500 pages of empty lines.
    PdfInspector blank(renderPDF(empties, DocumentOptions{}));
    EXPECT_GT(blank.pageCount(), 500);

    // A 1 MB single line.
    std::string line;
    // Repeats the word until the line reaches 1 MiB.
    while (line.size() < 1024 * 1024)
        line += "lungo ";
    PdfInspector longLine(renderPDF(plainText(line), DocumentOptions{}));
    EXPECT_GT(longLine.pageCount(), 100);
    // The last page must end on the whole word, so the line is broken between words right up to
    // the end.
    const std::vector<std::string> got = words(longLine.text(longLine.pageCount() - 1));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "lungo");

    // A font larger than the page: every line still gets a page.
    PdfInspector huge(renderPDF(plainText("A\nB\nC", 1500), DocumentOptions{}));
    // A 1500-point font is taller than the page's text frame. Each of the three lines still gets
    // exactly one page.
    EXPECT_EQ(huge.pageCount(), 3);
}

TEST(ImagePagePdf, PageOfTheImagesOwnSize) {
    TempDir dir;
    DocumentOptions o;
    PdfInspector big(imagePagePDF(writePng(dir.path(), 4000, 3000), ImageOptions{}, o));
    ASSERT_EQ(big.pageCount(), 1);
    EXPECT_NEAR(big.pageSize(0).first, 842, 0.01);
    EXPECT_NEAR(big.pageSize(0).second, 631.5, 0.01);
    // The 4000 x 3000 source gets the same 842 x 631.5 page as the geometry case. A non-white
    // pixel at its centre shows the picture was drawn.
    EXPECT_NE(big.pixel(0, 421, 315), 0xFFFFFFu);

    o.imagePage = ImagePageMode::fullPage;
    // A 300 x 200 picture in fullPage mode turns A4 to landscape. x = 30 lies inside the 56-point
    // margin, which stays white.
    PdfInspector full(imagePagePDF(writePng(dir.path(), 300, 200), ImageOptions{}, o));
    EXPECT_NEAR(full.pageSize(0).first, 841.89, 0.01);
    EXPECT_NEAR(full.pageSize(0).second, 595.28, 0.01);
    EXPECT_EQ(full.pixel(0, 30, 300), 0xFFFFFFu);  // margin
    EXPECT_NE(full.pixel(0, 420, 300), 0xFFFFFFu); // picture
}

TEST(ImagePagePdf, SizeLimitEmbedsOneJpegWithinTheBudget) {
    TempDir dir;
    ImageOptions limited;
    // maxKB 10 gives a budget of 8000 bytes, by the jpegBudget cases above.
    limited.maxKB = 10;
    const std::string pdf =
        imagePagePDF(writePng(dir.path(), 1200, 900), limited, DocumentOptions{});
    EXPECT_EQ(test::countOccurrences(pdf, "/DCTDecode"), 1);
    // The embedded stream is a whole JPEG no larger than the budget.
    const std::size_t soi = pdf.find("\xFF\xD8\xFF");
    const std::size_t eoi = pdf.find("\xFF\xD9", soi);
    ASSERT_NE(soi, std::string::npos);
    ASSERT_NE(eoi, std::string::npos);
    EXPECT_LE(eoi + 2 - soi, 8000u);
    PdfInspector doc(pdf);
    EXPECT_NEAR(doc.pageSize(0).first, 842, 0.01);
}

TEST(ImagePagePdf, TransparencyUnderALimitShowsTheBackground) {
    TempDir dir;
    const fs::path png = writePng(dir.path(), 200, 100, true);
    ImageOptions o;
    const std::string open = imagePagePDF(png, o, DocumentOptions{});
    // Without a limit, the alpha channel is kept as a soft mask.
    EXPECT_NE(open.find("/SMask"), std::string::npos);

    // Under a size limit the picture is flattened onto the chosen background, so no soft mask
    // remains.
    o.maxKB = 50;
    o.background = BackgroundColor::black;
    const std::string flat = imagePagePDF(png, o, DocumentOptions{});
    EXPECT_EQ(flat.find("/SMask"), std::string::npos);
    PdfInspector doc(flat);
    const unsigned left = doc.pixel(0, 40, 50);
    // The left half was transparent and comes out near black. The right half keeps about the grey
    // 90 it was written with.
    EXPECT_LT(left & 0xFF, 0x20u); // black where it was transparent
    const unsigned right = doc.pixel(0, 160, 50);
    EXPECT_NEAR(static_cast<int>(right & 0xFF), 90, 12);
}

TEST(ImagePagePdf, AnUntouchedJpegKeepsItsCompressedDataButNotItsMetadata) {
    TempDir dir;
    if (VIPS_INIT("pdf_pages_test"))
        FAIL();
    vips::VImage image = (vips::VImage::black(300, 200, vips::VImage::option()->set("bands", 3)) +
                          70 + vips::VImage::xyz(300, 200)[0] / 3)
                             .cast(VIPS_FORMAT_UCHAR);
    image.set("interpretation", VIPS_INTERPRETATION_sRGB);
    void* buffer = nullptr;
    size_t size = 0;
    // strip writes the JPEG with no metadata of its own, so plain holds only image data.
    image.write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("strip", true));
    const std::string plain(static_cast<const char*>(buffer), size);
    g_free(buffer);
    // A comment segment stands for metadata the PDF must not carry.
    const std::string comment = "\xFF\xFE" + std::string{0, 16} + "COMMENT-SECRET";
    const fs::path jpegPath = dir.path() / "photo.jpg";
    {
        std::FILE* f = std::fopen(jpegPath.c_str(), "wb");
        // The segment goes right after the two-byte start marker.
        const std::string withComment = plain.substr(0, 2) + comment + plain.substr(2);
        std::fwrite(withComment.data(), 1, withComment.size(), f);
        std::fclose(f);
    }
    const std::string pdf = imagePagePDF(jpegPath, ImageOptions{}, DocumentOptions{});
    // The PDF carries the source's compressed bytes exactly once, without the inserted segment.
    EXPECT_EQ(test::countOccurrences(pdf, plain), 1); // the source's own bytes, once
    EXPECT_EQ(pdf.find("COMMENT-SECRET"), std::string::npos);
    // The page is 300 points wide, matching the picture's 300 pixels.
    EXPECT_NEAR(PdfInspector(pdf).pageSize(0).first, 300, 0.01);

    // Turned to grey, the picture is drawn from pixels instead.
    ImageOptions grey;
    grey.grayscale = true;
    const std::string greyPdf = imagePagePDF(jpegPath, grey, DocumentOptions{});
    // A grey conversion changes the pixels, so the source's JPEG data is not embedded and no
    // DCTDecode stream appears.
    EXPECT_EQ(greyPdf.find("/DCTDecode"), std::string::npos);

    // An orientation tag turns the picture upright first: pixels again, on a turned page.
    image.set("orientation", 6);
    // The orientation tag makes the picture upright first, so the 300 x 200 image lies on a 200 x
    // 300 page.
    const fs::path turnedPath = dir.path() / "turned.jpg";
    image.write_to_file(turnedPath.c_str());
    PdfInspector turned(imagePagePDF(turnedPath, ImageOptions{}, DocumentOptions{}));
    EXPECT_NEAR(turned.pageSize(0).first, 200, 0.01);
    EXPECT_NEAR(turned.pageSize(0).second, 300, 0.01);
}

TEST(ImagePagePdf, UnreadableSourceIsCannotRead) {
    TempDir dir;
    const fs::path broken = dir.path() / "broken.png";
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);
    try {
        imagePagePDF(broken, ImageOptions{}, DocumentOptions{});
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        // Bytes that are not an image must give cannotRead, not any other kind.
        EXPECT_EQ(e.kind(), ConversionError::Kind::cannotRead);
    }
}

} // namespace
} // namespace vrix
