/*
 * Tests SearchablePDF::compress, which turns a source PDF into page-image JPEGs with a text layer
 * and tries to get it under a byte limit by walking a ladder of dpi and quality steps. Each test
 * builds fixture PDFs in a TempDir, calls compress with a limit and options, and usually passes a
 * Trace. The checks then look at which answer came back (a quick re-save, the first build, the
 * first PDF that fits, the re-saved source or the source bytes) and at what each Trace step
 * recorded. The later tests check the pieces beneath it against each other: the streamed image
 * writer, the streamed qpdf passes, the page renderer and the spill file. The last group runs
 * conversions side by side, with every page worker busy, and against limits that end rungs early,
 * and expects the same bytes as a lone run.
 */
#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/searchable_pdf.h"
#include "engine/spill_file.h"
#include "platform/pdf/page_image.h"
#include "platform/pdf/page_renderer.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rewrite.h"
#include "platform/pdf/streamed_pdf.h"
#include "platform/pdfwrite/pdf_writer.h"
#include "support/busy_page_workers.h"
#include "support/pdf_fixtures.h"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <qpdf/QPDFObjectHandle.hh>
#include <thread>

namespace vrix {
namespace {

using namespace vrix::fixtures;
using Kind = ConversionError::Kind;

// Builds a 400 x 300 fixture page with 500 noise pixels drawn from seed, so pages with different
// seeds carry different images. A non-empty caption adds one text entry, which gives pdftotext and
// the text layer something to find.
FixturePage photoPage(unsigned seed, const std::string& caption = {}) {
    FixturePage page;
    page.width = 400;
    page.height = 300;
    page.noisePixels = 500;
    page.noiseSeed = seed;
    if (!caption.empty()) {
        page.texts.push_back({caption, 30, 60, 24});
    }
    return page;
}

// Runs work and returns the kind of the ConversionError it throws; any other exception escapes and
// fails the test. If nothing is thrown, it records a non-fatal failure and returns
// Kind::incompatible so the caller's EXPECT_EQ still has a value to compare.
Kind errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const ConversionError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no ConversionError";
    return Kind::incompatible;
}

// Keeps the QPDF and the page helpers taken from it together, so the helpers are only used while
// that QPDF is alive.
struct Opened {
    std::shared_ptr<QPDF> pdf = std::make_shared<QPDF>();
    std::vector<QPDFPageObjectHelper> pages;
};

Opened openOutput(const std::string& bytes) {
    Opened opened;
    // Parses the output from memory; bytes qpdf cannot parse make it throw, which fails the
    // calling test.
    opened.pdf->processMemoryFile("output", bytes.data(), bytes.size());
    opened.pages = QPDFPageDocumentHelper(*opened.pdf).getAllPages();
    return opened;
}

// Collects a page's image XObjects in the order of getImages' map, which is by resource name, and
// drops the names.
std::vector<QPDFObjectHandle> pageImages(QPDFPageObjectHelper& page) {
    std::vector<QPDFObjectHandle> images;
    for (auto& [name, image] : page.getImages()) {
        images.push_back(image);
    }
    return images;
}

// A source that already fits is only re-saved, with its /Info and /Metadata dropped, and no ladder
// step runs.
TEST(SearchablePDF, QuickPathResavesWithoutDocumentAttributes) {
    TempDir dir;
    writeFile(dir / "in.pdf", editPdf(makePdf({photoPage(1, "Veloce")}),
                                      [](QPDF& pdf) { addDocumentAttributes(pdf); }));
    const auto sourceSize = static_cast<long long>(fs::file_size(dir / "in.pdf"));
    // The second limit equals the source's own size, so a limit of exactly the file size still
    // takes the quick path.
    for (const long long limit : {LLONG_MAX, sourceSize}) {
        SearchablePDF::Trace trace;
        const std::string out = SearchablePDF::compress(dir / "in.pdf", limit, {}, &trace);
        EXPECT_TRUE(trace.quickPath);
        EXPECT_TRUE(trace.steps.empty());
        auto opened = openOutput(out);
        EXPECT_FALSE(opened.pdf->getTrailer().hasKey("/Info"));
        EXPECT_FALSE(opened.pdf->getRoot().hasKey("/Metadata"));
        ASSERT_EQ(opened.pages.size(), 1u);
        // The page itself is untouched: the source's own image, no page image of ours.
        EXPECT_EQ(pageImages(opened.pages[0]).front().getDict().getKey("/Width").getIntValue(),
                  500);
    }
}

// At a 1-byte limit no step can fit, so every step is tried, and the answer is the first build.
TEST(SearchablePDF, FirstBuildBecomesTheCandidateWhenNothingFits) {
    TempDir dir;
    writeFile(dir / "photos.pdf", makePdf({photoPage(1), photoPage(2)}));
    SearchablePDF::Trace trace;
    const std::string out = SearchablePDF::compress(dir / "photos.pdf", 1, {}, &trace);
    EXPECT_FALSE(trace.quickPath);

    // Every quality of every rung is reached, in ladder order; only the first is built.
    std::vector<std::pair<int, double>> expectedOrder;
    // The expected order is rung by rung and, inside each rung, quality by quality, because that
    // is how the Trace steps must appear.
    for (const auto& rung : SearchablePDF::ladder()) {
        for (const double quality : rung.qualities) {
            expectedOrder.emplace_back(rung.dpi, quality);
        }
    }
    ASSERT_EQ(trace.steps.size(), expectedOrder.size());
    for (std::size_t i = 0; i < expectedOrder.size(); ++i) {
        EXPECT_EQ(trace.steps[i].dpi, expectedOrder[i].first);
        EXPECT_EQ(trace.steps[i].quality, expectedOrder[i].second);
        // A pdfBytes of -1 marks a step whose PDF was not built. Only step 0 is built, because it
        // is kept to compare against.
        EXPECT_EQ(trace.steps[i].pdfBytes >= 0, i == 0) << i;
    }
    EXPECT_EQ(static_cast<long long>(out.size()), trace.steps[0].pdfBytes);
    // These two lines pin the ends of the ladder: 150 dpi at 0.75 first and 50 dpi at 0.25 last.
    EXPECT_EQ(expectedOrder.front(), (std::pair<int, double>{150, 0.75}));
    EXPECT_EQ(expectedOrder.back(), (std::pair<int, double>{50, 0.25}));
}

// Text-only pages turn into images heavier than the whole source, so the re-saved source is kept
// and the output has no page images.
TEST(SearchablePDF, NeverReturnsPageImagesHeavierThanTheSource) {
    TempDir dir;
    FixturePage page;
    page.texts.push_back({"Solo testo, niente immagini", 72, 100, 14});
    writeFile(dir / "text.pdf",
              editPdf(makePdf({page, page}), [](QPDF& pdf) { addDocumentAttributes(pdf); }));
    const auto sourceSize = static_cast<long long>(fs::file_size(dir / "text.pdf"));
    SearchablePDF::Trace trace;
    const std::string out = SearchablePDF::compress(dir / "text.pdf", 1, {}, &trace);
    ASSERT_FALSE(trace.steps.empty());
    // The first rung's images alone outweigh the source: that PDF is never even built.
    EXPECT_GT(trace.steps[0].jpegBytes, sourceSize);
    EXPECT_EQ(trace.steps[0].pdfBytes, -1);
    EXPECT_EQ(trace.kept, SearchablePDF::Trace::Kept::resavedSource);
    EXPECT_LE(static_cast<long long>(out.size()), sourceSize);
    auto opened = openOutput(out);
    EXPECT_FALSE(opened.pdf->getTrailer().hasKey("/Info"));
    ASSERT_EQ(opened.pages.size(), 2u);
    EXPECT_TRUE(pageImages(opened.pages[0]).empty());
}

// A text-only PDF written as tightly as PDF syntax allows, with many small objects: qpdf's
// re-save spells every object out with spaces and line breaks, so it comes out larger.
std::string tightPdf(int pages, int smallObjects) {
    // Object numbers: 1 is the catalog, 2 the page tree, page i is 3+2i with its content at 4+2i,
    // the font comes next, and the small objects follow it. For pages = 2 that gives pages 3 and
    // 5, contents 4 and 6, the font 7, and small objects from 8.
    std::map<int, std::string> objects;
    const int font = 3 + 2 * pages;
    const int firstSmall = font + 1;
    std::string kids;
    std::string small;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    }
    for (int i = 0; i < smallObjects; ++i) {
        small += std::to_string(firstSmall + i) + " 0 R ";
        objects[firstSmall + i] = "<</A " + std::to_string(i) + "/B[1 2]>>";
    }
    // /Pad references every small object so they stay reachable, which makes a qpdf re-save write
    // them out spaced and larger.
    objects[1] = "<</Type/Catalog/Pages 2 0 R/Pad[" + small + "]>>";
    objects[2] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) + ">>";
    for (int i = 0; i < pages; ++i) {
        const std::string content =
            "BT/F1 14 Tf 72 700 Td(Solo testo " + std::to_string(i) + ", niente immagini)Tj ET";
        objects[3 + 2 * i] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Resources<</Font"
                             "<</F1 " +
                             std::to_string(font) + " 0 R>>>>/Contents " +
                             std::to_string(4 + 2 * i) + " 0 R>>";
        // /Length counts only the content bytes; the newline before endstream is the end-of-line
        // PDF allows after the stream data.
        objects[4 + 2 * i] = "<</Length " + std::to_string(content.size()) + ">>stream\n" +
                             content + "\nendstream\n";
    }
    objects[font] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
    std::string pdf = "%PDF-1.4\n";
    // Objects are numbered 1..N with no gaps, so N+1 slots hold one offset per object plus slot 0
    // for the free entry.
    std::vector<std::size_t> offsets(objects.size() + 1);
    // std::map walks the objects in ascending number, so the body is written in number order.
    for (const auto& [number, body] : objects) {
        offsets[static_cast<std::size_t>(number)] = pdf.size();
        pdf += std::to_string(number) + " 0 obj" + body + "endobj\n";
    }
    const std::size_t xref = pdf.size();
    // One xref subsection starting at 0 covers every object; entry 0 is the free-list head with
    // generation 65535.
    pdf += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    for (std::size_t number = 1; number < offsets.size(); ++number) {
        char entry[32];
        // Each xref entry must be exactly 20 bytes: a 10-digit offset, a space, a 5-digit
        // generation, a space, n, a space and a newline, for example 0000000009 00000 n followed
        // by the newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[number]);
        pdf += entry;
    }
    // startxref holds the byte offset at which the xref keyword begins, which was taken before the
    // table was appended.
    pdf += "trailer<</Size " + std::to_string(offsets.size()) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Issue 17, fault 9: a long book at a limit it cannot meet came back as a re-saved copy larger
// than the file the user gave. The answer is the smallest of the candidate, the re-saved source
// and the source itself.
TEST(SearchablePDF, NothingFitsAndTheResaveGrowsGivesTheSourceItself) {
    // 400 small objects make the re-save's added spacing outweigh the tight syntax.
    TempDir dir;
    const std::string source = tightPdf(2, 400);
    writeFile(dir / "tight.pdf", source);
    const auto resaved = pdf::resaveWithoutAttributes(dir / "tight.pdf");
    ASSERT_TRUE(resaved.bytes);
    ASSERT_GT(resaved.bytes->size(), source.size()); // the premise: re-saving makes it larger

    SearchablePDF::Trace trace;
    const std::string out = SearchablePDF::compress(dir / "tight.pdf", 1, {}, &trace);
    EXPECT_LE(out.size(), source.size());
    // The answer must be the source's exact bytes, not just something as small as the source.
    EXPECT_TRUE(out == source) << "not the source's own bytes";
    EXPECT_EQ(trace.kept, SearchablePDF::Trace::Kept::source);
    ASSERT_FALSE(trace.steps.empty());
    // Step 0's images already outweigh the source, so no built candidate could beat it.
    EXPECT_GT(trace.steps[0].jpegBytes, static_cast<long long>(source.size()));
}

// This test probes first with a 1-byte limit to learn the first build's size, then picks limits
// relative to it.
TEST(SearchablePDF, ReturnsTheFirstPdfInLadderOrderThatFits) {
    TempDir dir;
    writeFile(dir / "photos.pdf", makePdf({photoPage(3, "Prima"), photoPage(4, "Seconda")}));
    SearchablePDF::Trace probe;
    SearchablePDF::compress(dir / "photos.pdf", 1, {}, &probe);
    // With limit 1 nothing fits, so step 0 is the built candidate and its size is known.
    const long long first = probe.steps[0].pdfBytes;
    ASSERT_GT(first, 0); // nothing fitted and the first PDF was the smallest answer
    // Limits that the first build misses by a little, by half, and by nearly everything.
    for (const long long limit : {first - 1, first / 2, probe.steps.back().jpegBytes + 20000}) {
        SearchablePDF::Trace trace;
        const std::string out = SearchablePDF::compress(dir / "photos.pdf", limit, {}, &trace);
        ASSERT_FALSE(trace.steps.empty());
        EXPECT_LE(static_cast<long long>(out.size()), limit) << limit;
        // The ladder stops at the first PDF that fits, so the answer is always the last traced
        // step.
        EXPECT_EQ(static_cast<long long>(out.size()), trace.steps.back().pdfBytes);
        // The first PDF is built when its images fit; otherwise it cannot fit, and it is built
        // only if a later PDF must be compared with it.
        if (trace.steps[0].jpegBytes <= limit) {
            EXPECT_GE(trace.steps[0].pdfBytes, 0);
        }
        for (std::size_t i = 1; i < trace.steps.size(); ++i) {
            const auto& step = trace.steps[i];
            // Later qualities are built only when their images fit.
            EXPECT_EQ(step.pdfBytes >= 0, step.jpegBytes <= limit) << limit << " step " << i;
            // The last step is skipped because it is the one that fitted; every built step before
            // it must have been over the limit.
            if (i + 1 < trace.steps.size() && step.pdfBytes >= 0) {
                EXPECT_GT(step.pdfBytes, limit); // anything that fitted would have ended it
            }
        }
        // The output is written to disk only so that pdftotext can check that both captions
        // survived in the text layer.
        const auto text = [&] {
            writeFile(dir / "out.pdf", out);
            return pdftotext(dir / "out.pdf");
        }();
        EXPECT_NE(text.find("Prima"), std::string::npos);
        EXPECT_NE(text.find("Seconda"), std::string::npos);
    }
}

// This test checks that the text layer is invisible and lines up with the source's words, on a
// page whose crop box is offset from the origin.
TEST(SearchablePDF, TextLayerIsInvisibleAndLandsOnTheWords) {
    TempDir dir;
    // White text on white: the page image is blank, so anything dark in the output is ours.
    FixturePage page;
    page.width = 500;
    page.height = 400;
    page.texts.push_back({"Parole nascoste qui", 50, 100, 30, 1});
    page.texts.push_back({"seconda riga piu lunga di prima", 50, 250, 16, 1});
    writeFile(dir / "white.pdf", editPdf(makePdf({page}), [](QPDF& pdf) {
                  setCropBox(pdf, 0, 20, 30, 480, 390); // the crop box moves the origin
              }));
    const std::string out = SearchablePDF::compress(dir / "white.pdf", 1000, {});
    writeFile(dir / "out.pdf", out);
    // qpdf --check exits with 0 only when it finds no structural errors in the output.
    EXPECT_EQ(std::system(("qpdf --check " + quoted(dir / "out.pdf") + " >/dev/null").c_str()), 0);

    pdf::OpenError error;
    const auto source_ = pdf::PdfDocument::open(dir / "white.pdf", error);
    const auto output = pdf::PdfDocument::open(dir / "out.pdf", error);
    ASSERT_TRUE(source_ && output);
    const auto size = output->displaySize(0);
    // The display size is the crop box's extent: 480 - 20 = 460 wide and 390 - 30 = 360 high.
    EXPECT_NEAR(size->first, 460, 0.01);
    EXPECT_NEAR(size->second, 360, 0.01);

    const auto bitmap = output->render(0, 1.0, 460, 360);
    ASSERT_TRUE(bitmap);
    int darkest = 255;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 460; ++x) {
            // This reads byte 1 of each 4-byte pixel. Any visible glyph would pull it well below
            // white, so a minimum above 240 means nothing dark was drawn.
            darkest = std::min<int>(darkest, bitmap->data()[y * bitmap->stride() + x * 4 + 1]);
        }
    }
    EXPECT_GT(darkest, 240);

    // Lines must match in text, in x within 2 units, in width within 3%, and in bottom edge within
    // 30% of the line height.
    const auto want = source_->textLines(0);
    const auto got = output->textLines(0);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_NEAR(got[i].bounds.x, want[i].bounds.x, 2) << i;
        EXPECT_NEAR(got[i].bounds.width, want[i].bounds.width, want[i].bounds.width * 0.03) << i;
        EXPECT_NEAR(got[i].bounds.y + got[i].bounds.height,
                    want[i].bounds.y + want[i].bounds.height, want[i].bounds.height * 0.3)
            << i;
    }
}

// Rotated pages are drawn upright, with /Rotate absent or 0, and only page 0's text reaches the
// text layer.
TEST(SearchablePDF, RotatedPagesComeOutUprightWithoutText) {
    TempDir dir;
    writeFile(dir / "turned.pdf", editPdf(makePdf({photoPage(5, "Diritta"), photoPage(6, "Girata"),
                                                   photoPage(7, "Capovolta")}),
                                          [](QPDF& pdf) {
                                              setRotation(pdf, 1, 90);
                                              setRotation(pdf, 2, 180);
                                          }));
    const std::string out = SearchablePDF::compress(dir / "turned.pdf", 1, {});
    auto opened = openOutput(out);
    ASSERT_EQ(opened.pages.size(), 3u);
    // An upright 400 x 300 page keeps width 400. Turned by 90 it becomes 300 wide. Since width
    // plus height is 700 either way, the height check is 700 minus the width.
    const double widths[] = {400, 300, 400};
    for (int i = 0; i < 3; ++i) {
        auto box = opened.pages[i].getMediaBox().getArrayAsVector();
        EXPECT_NEAR(box[2].getNumericValue(), widths[i], 0.01) << i;
        EXPECT_NEAR(box[3].getNumericValue(), 700 - widths[i], 0.01) << i;
        EXPECT_FALSE(opened.pages[i].getObjectHandle().hasKey("/Rotate") &&
                     opened.pages[i].getObjectHandle().getKey("/Rotate").getIntValue() != 0);
    }
    writeFile(dir / "out.pdf", out);
    const std::string text = pdftotext(dir / "out.pdf");
    EXPECT_NE(text.find("Diritta"), std::string::npos);
    EXPECT_EQ(text.find("Girata"), std::string::npos);
    EXPECT_EQ(text.find("Capovolta"), std::string::npos);
}

// With grayscale set, each page carries exactly one image, a DCT-encoded JPEG in DeviceGray.
TEST(SearchablePDF, GreyPagesAreGreyJpegs) {
    TempDir dir;
    writeFile(dir / "photos.pdf", makePdf({photoPage(8), photoPage(9)}));
    ImageOptions options;
    options.grayscale = true;
    const std::string out = SearchablePDF::compress(dir / "photos.pdf", 1, options);
    auto opened = openOutput(out);
    ASSERT_EQ(opened.pages.size(), 2u);
    for (auto& page : opened.pages) {
        auto images = pageImages(page);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
        EXPECT_EQ(images[0].getDict().getKey("/Filter").getName(), "/DCTDecode");
    }
}

// Bad sources fail at both limits, so the failure comes before the choice between the quick path
// and the ladder.
TEST(SearchablePDF, BadSourcesFailBeforeAnyOutput) {
    TempDir dir;
    writeFile(dir / "plain.pdf", makePdf({photoPage(1)}));
    ASSERT_TRUE(encrypt(dir / "plain.pdf", dir / "locked.pdf", "user", "owner"));
    // A file with only an owner password opens without one, so it converts and is not reported as
    // locked.
    ASSERT_TRUE(encrypt(dir / "plain.pdf", dir / "owner.pdf", "", "owner"));
    writeFile(dir / "garbage.pdf", "not a pdf");
    writeFile(dir / "absurd.pdf",
              editPdf(makePdf({photoPage(1)}), [](QPDF& pdf) { setAbsurdSize(pdf, 0); }));
    for (const long long limit : {LLONG_MAX, 1000LL}) {
        EXPECT_EQ(errorOf([&] { SearchablePDF::compress(dir / "locked.pdf", limit, {}); }),
                  Kind::locked);
        EXPECT_EQ(errorOf([&] { SearchablePDF::compress(dir / "garbage.pdf", limit, {}); }),
                  Kind::cannotRead);
        EXPECT_FALSE(SearchablePDF::compress(dir / "owner.pdf", limit, {}).empty());
    }
    // The absurd page size is only reached on the ladder path, here at limit 1000, and is reported
    // as cannotWrite.
    EXPECT_EQ(errorOf([&] { SearchablePDF::compress(dir / "absurd.pdf", 1000, {}); }),
              Kind::cannotWrite);

    // A page tree that contains itself and a resource nested far deeper than any real file:
    // both paths end, one way or the other.
    std::string bomb = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >> endobj\n"
                       "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
                       "/Resources << /X ";
    // 100000 nested arrays inside the page's resources.
    bomb += std::string(100000, '[') + std::string(100000, ']');
    bomb += " >> >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    writeFile(dir / "bomb.pdf", bomb);
    // The only requirement is that compress returns or throws ConversionError; any other
    // exception, or a crash, fails the test.
    for (const long long limit : {LLONG_MAX, 1LL}) {
        try {
            SearchablePDF::compress(dir / "bomb.pdf", limit, {});
        } catch (const ConversionError&) {
        }
    }
}

// makePDF takes the JPEG bytes, page size and text lines of each page. JPEGs that don't decode
// leave a page with no image but the given size, and text lines are still written.
TEST(SearchablePDF, MakePdfKeepsPagesWhoseImageDoesNotDecode) {
    SearchablePDF::Page broken{"not a jpeg", 200, 100, {}};
    SearchablePDF::Page tiny{
        "also broken", 300, 150, {{"x", 10, 10, 50, 0.5}, {"ok", 10, 40, 50, 12}}};
    const std::string out = SearchablePDF::makePDF({broken, tiny});
    auto opened = openOutput(out);
    ASSERT_EQ(opened.pages.size(), 2u);
    EXPECT_TRUE(pageImages(opened.pages[0]).empty());
    EXPECT_NEAR(opened.pages[1].getMediaBox().getArrayAsVector()[2].getNumericValue(), 300, 0.01);
    TempDir dir;
    writeFile(dir / "out.pdf", out);
    const std::string text = pdftotext(dir / "out.pdf");
    EXPECT_NE(text.find("ok"), std::string::npos);
    EXPECT_EQ(text.find('x'), std::string::npos); // a line 0.5 pt tall is left out
}

// A JPEG of a smooth gradient, as the ladder's encoder makes them.
std::string gradientJpeg(int width, int height) {
    // Each pixel has three bytes. Red ramps with x, green ramps with y, and blue stays at 128. For
    // example, x = 510 in a width of 1020 gives red 510*255/1020 = 127 after integer division.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / width);
            p[1] = static_cast<unsigned char>(y * 255 / height);
            p[2] = 128;
        }
    }
    ImageOptions options;
    options.metadata = MetadataMode::removeAll;
    return encodeImage(Image::fromPixels(pixels.data(), width, height, 3), OutputFormat::jpeg,
                       options, nullptr, LLONG_MAX);
}

// The streamed writer carries each JPEG on a one-pixel surface; the bytes must be those of the
// shared writer, whose surface has the JPEG's size, or the ladder's sizes would change.
TEST(SearchablePDF, StreamedPagesHaveTheSharedWritersBytes) {
    // Each case gives a pixel size for the JPEG and a page size in points. They include a tiny 13
    // x 7 image and an A4 page.
    const struct {
        int pixelsWide, pixelsHigh;
        double width, height;
    } cases[] = {{1020, 1530, 489.6, 734.4},
                 {834, 1227, 400.3, 588.9},
                 {13, 7, 6.1, 3.3},
                 {1241, 1755, 595.28, 841.89}};
    for (const auto& page : cases) {
        const std::string jpeg = gradientJpeg(page.pixelsWide, page.pixelsHigh);
        PdfWriter shared;
        ASSERT_TRUE(shared.beginPage(page.width, page.height));
        ASSERT_TRUE(shared.drawJpeg(jpeg, Rect{0, 0, page.width, page.height}));
        shared.endPage();
        const auto expected = shared.finish();
        ASSERT_TRUE(expected);

        std::string streamed;
        // The sink collects every chunk the writer emits; returning true lets writing go on.
        pdf::ImagePdfWriter writer([&](std::string_view bytes) {
            streamed.append(bytes);
            return true;
        });
        ASSERT_TRUE(writer.beginPage(page.width, page.height));
        ASSERT_TRUE(writer.drawJpegPage(jpeg));
        writer.endPage();
        ASSERT_TRUE(writer.finish());
        // The comparison is byte for byte, with no /ID stripping, so the two writers must agree
        // exactly.
        EXPECT_TRUE(streamed == *expected) << page.width << " x " << page.height;
    }
    // Bytes that are not a JPEG draw nothing, as with the shared writer.
    pdf::ImagePdfWriter writer([](std::string_view) { return true; });
    ASSERT_TRUE(writer.beginPage(100, 100));
    // A non-JPEG makes drawJpegPage return false, and the document can still be finished.
    EXPECT_FALSE(writer.drawJpegPage("not a jpeg"));
    EXPECT_TRUE(writer.finish());
}

std::string readStream(std::FILE* file) {
    std::string bytes;
    // Rewinds first because the writer leaves the file position at the end of what it wrote.
    std::rewind(file);
    char chunk[65536];
    std::size_t got = 0;
    // Reads in 64 KiB chunks until fread returns 0, at end of file or on error.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.append(chunk, got);
    }
    return bytes;
}

// The trailer's /ID is made afresh by every qpdf write; everything else must match.
std::string withoutId(std::string pdf) {
    // rfind finds the last /ID [, the one in the final trailer.
    const auto id = pdf.rfind("/ID [");
    if (id != std::string::npos) {
        // This erases from /ID [ up to but not including the closing ], so both sides keep the
        // same stray ] and compare equal.
        pdf.erase(id, pdf.find(']', id) - id);
    }
    return pdf;
}

// The FILE* overloads of makeTextInvisible and resaveWithoutAttributes must produce the same bytes
// as the in-memory ones, apart from /ID.
TEST(SearchablePDF, StreamedQpdfPassesMatchTheOnesInMemory) {
    TempDir dir;
    const std::string drawn = makePdf({photoPage(1, "Testo nascosto"), photoPage(2, "Altro")});
    writeFile(dir / "drawn.pdf", drawn);
    const auto inMemory = pdf::makeTextInvisible(drawn);
    ASSERT_TRUE(inMemory);
    std::FILE* in = std::fopen((dir / "drawn.pdf").c_str(), "rb");
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in && out);
    EXPECT_TRUE(pdf::makeTextInvisible(in, out));
    const std::string streamed = readStream(out);
    std::fclose(in);
    std::fclose(out);
    EXPECT_EQ(streamed.size(), inMemory->size());
    EXPECT_TRUE(withoutId(streamed) == withoutId(*inMemory));

    writeFile(dir / "attributes.pdf",
              editPdf(drawn, [](QPDF& pdf) { addDocumentAttributes(pdf); }));
    const auto resaved = pdf::resaveWithoutAttributes(dir / "attributes.pdf");
    ASSERT_TRUE(resaved.bytes);
    out = std::tmpfile();
    EXPECT_TRUE(pdf::resaveWithoutAttributes(dir / "attributes.pdf", out));
    const std::string resavedStreamed = readStream(out);
    std::fclose(out);
    EXPECT_EQ(resavedStreamed.size(), resaved.bytes->size());
    EXPECT_TRUE(withoutId(resavedStreamed) == withoutId(*resaved.bytes));

    out = std::tmpfile();
    // A missing source makes the streamed re-save report failure instead of throwing.
    EXPECT_FALSE(pdf::resaveWithoutAttributes(dir / "missing.pdf", out));
    std::fclose(out);
}

std::string pixelsOf(const Image& image) {
    std::size_t size = 0;
    // write_to_memory returns a buffer allocated by GLib, which is copied into the string and then
    // released with g_free.
    void* data = image.vips().write_to_memory(&size);
    std::string bytes(static_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

// PageRenderer's images must match PdfDocument::render followed by pageImage pixel for pixel,
// including on a page rotated by 90.
TEST(SearchablePDF, PageRendererDrawsThePixelsOfThePdfLayer) {
    TempDir dir;
    FixturePage text;
    text.texts.push_back({"Pagina di testo", 40, 80, 20});
    text.blackBoxes.push_back({30, 120, 200, 40});
    writeFile(dir / "pages.pdf", editPdf(makePdf({photoPage(1, "Foto"), text, photoPage(2)}),
                                         [](QPDF& pdf) { setRotation(pdf, 2, 90); }));
    pdf::OpenError error;
    const auto document = pdf::PdfDocument::open(dir / "pages.pdf", error);
    const auto renderer = pdf::PageRenderer::open(dir / "pages.pdf");
    ASSERT_TRUE(document && renderer);
    ASSERT_EQ(renderer->pageCount(), 3);
    // Index 3 is one past the last page, so it has no size.
    EXPECT_FALSE(renderer->displaySize(3));
    EXPECT_FALSE(pdf::PageRenderer::open(dir / "missing.pdf"));

    // A single PagePixels buffer is passed to every render call.
    pdf::PagePixels pixels;
    std::vector<Image> kept;
    for (int index = 0; index < 3; ++index) {
        const auto size = renderer->displaySize(index);
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, *document->displaySize(index));
        // 110 dpi; a 400-point side becomes ceil(400 * 110 / 72) = ceil(611.1) = 612 pixels.
        const double scale = 110 / 72.0;
        const int width = static_cast<int>(std::ceil(size->first * scale));
        const int height = static_cast<int>(std::ceil(size->second * scale));
        auto bitmap = document->render(index, scale, width, height);
        ASSERT_TRUE(bitmap);
        const auto expected = pdf::pageImage(std::move(*bitmap));
        auto image = renderer->renderImage(index, scale, width, height, pixels);
        ASSERT_TRUE(expected && image);
        EXPECT_EQ(image->bands(), 3);
        EXPECT_EQ(image->vips().interpretation(), expected->vips().interpretation());
        EXPECT_TRUE(pixelsOf(*image) == pixelsOf(*expected)) << "page " << index;
        // Kept alive, the image keeps its pixels while the next page is drawn.
        kept.push_back(std::move(*image));
    }
    // Drawing again into the same PagePixels must leave the kept page 0 image equal to a fresh 110
    // dpi render.
    auto again = renderer->renderImage(0, 1, 400, 300, pixels);
    ASSERT_TRUE(again);
    EXPECT_TRUE(pixelsOf(kept[0]) != pixelsOf(kept[1]));
    auto bitmap = document->render(0, 110 / 72.0, static_cast<int>(std::ceil(400 * 110 / 72.0)),
                                   static_cast<int>(std::ceil(300 * 110 / 72.0)));
    EXPECT_TRUE(pixelsOf(kept[0]) == pixelsOf(*pdf::pageImage(std::move(*bitmap))));
}

// Eight threads each append 200 pieces; every returned span must read back its own piece, and the
// sizes must add up.
TEST(SearchablePDF, SpillFileKeepsWhatSeveralThreadsAppended) {
    SpillFile spill;
    constexpr int threads = 8;
    constexpr int pieces = 200;
    std::vector<std::vector<std::pair<SpillFile::Span, std::string>>> written(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < pieces; ++i) {
                // Piece lengths run from 1 to 37 and the letter depends on thread and index, so
                // misplaced bytes would read back wrong.
                const std::string piece(static_cast<std::size_t>(i % 37 + 1),
                                        static_cast<char>('a' + (t + i) % 26));
                written[t].emplace_back(spill.append(piece), piece);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    long long total = 0;
    for (const auto& thread : written) {
        for (const auto& [span, piece] : thread) {
            EXPECT_EQ(spill.read(span), piece);
            total += span.length;
        }
    }
    EXPECT_EQ(spill.size(), total);
    // After clear the size is 0 and the next append starts again at offset 0.
    spill.clear();
    EXPECT_EQ(spill.size(), 0);
    const auto span = spill.append("again");
    EXPECT_EQ(span.offset, 0);
    EXPECT_EQ(spill.read(span), "again");
    // A span reaching past the stored bytes throws ConversionError.
    EXPECT_THROW(spill.read({0, 100}), ConversionError);
}

// Lighter PDFs made at the same time share the page workers: each answer is the one it gets
// alone, and nothing is mixed up between them.
TEST(SearchablePDF, SideBySideConversionsGiveTheAnswersTheyGiveAlone) {
    TempDir dir;
    std::vector<fs::path> sources;
    std::vector<FixturePage> many;
    for (unsigned i = 0; i < 9; ++i) {
        many.push_back(photoPage(20 + i, "Pagina " + std::to_string(i + 1)));
    }
    writeFile(dir / "many.pdf", makePdf(many));
    writeFile(dir / "two.pdf", makePdf({photoPage(3, "Prima"), photoPage(4, "Seconda")}));
    FixturePage text;
    text.texts.push_back({"Solo testo", 72, 100, 14});
    writeFile(dir / "text.pdf", makePdf({text, text, text}));
    // The jobs mix a fitting limit, an impossible 1-byte limit, a text-only source and a repeated
    // source, so several kinds of answer run at once.
    const std::vector<std::pair<fs::path, long long>> jobs{{dir / "many.pdf", 150 * 1024},
                                                           {dir / "two.pdf", 1},
                                                           {dir / "text.pdf", 1},
                                                           {dir / "many.pdf", 40 * 1024},
                                                           {dir / "two.pdf", 60 * 1024}};

    struct Result {
        std::string pdf;
        SearchablePDF::Trace trace;
    };
    std::vector<Result> alone(jobs.size());
    // First every job runs alone, one after another, to record the reference answers.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        alone[i].pdf = SearchablePDF::compress(jobs[i].first, jobs[i].second, {}, &alone[i].trace);
    }
    std::vector<Result> together(jobs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        threads.emplace_back([&, i] {
            together[i].pdf =
                SearchablePDF::compress(jobs[i].first, jobs[i].second, {}, &together[i].trace);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(together[i].pdf.size(), alone[i].pdf.size()) << i;
        EXPECT_TRUE(withoutId(together[i].pdf) == withoutId(alone[i].pdf)) << i;
        ASSERT_EQ(together[i].trace.steps.size(), alone[i].trace.steps.size()) << i;
        for (std::size_t s = 0; s < alone[i].trace.steps.size(); ++s) {
            const auto& a = alone[i].trace.steps[s];
            const auto& b = together[i].trace.steps[s];
            EXPECT_EQ(b.pdfBytes, a.pdfBytes) << i << " step " << s;
            EXPECT_EQ(b.gaveUp, a.gaveUp) << i << " step " << s;
            // jpegBytes is compared only for rungs that ran to the end; a given-up rung's total
            // covers only the pages made before it stopped.
            if (!a.gaveUp) {
                EXPECT_EQ(b.jpegBytes, a.jpegBytes) << i << " step " << s;
            }
        }
    }
}

// A lighter PDF is made on the conversion's own thread when no page worker is free for it, and
// is the one made with the workers.
TEST(SearchablePDF, ALighterPdfIsMadeOnItsOwnThreadWhileEveryWorkerIsBusyConcurrently) {
    TempDir dir;
    std::vector<FixturePage> pages;
    for (unsigned i = 0; i < 5; ++i) {
        pages.push_back(photoPage(60 + i, "Pagina " + std::to_string(i + 1)));
    }
    writeFile(dir / "photos.pdf", makePdf(pages));
    const long long limit = 60 * 1024;
    const std::string withWorkers = SearchablePDF::compress(dir / "photos.pdf", limit, {});
    std::string alone;
    SearchablePDF::Trace trace;
    {
        // While busy is in scope every page worker is occupied. The braces end it before the
        // comparison.
        const BusyPageWorkers busy;
        ASSERT_TRUE(busy.allBusy());
        alone = SearchablePDF::compress(dir / "photos.pdf", limit, {}, &trace);
    }
    EXPECT_FALSE(trace.quickPath);
    EXPECT_TRUE(withoutId(alone) == withoutId(withWorkers));
}

// With a candidate in hand, a rung whose images are already over the limit is given up before
// all its pages are made; nothing it could have built would have been built.
TEST(SearchablePDF, RungsOverTheLimitAreGivenUpEarly) {
    TempDir dir;
    std::vector<FixturePage> pages;
    for (unsigned i = 0; i < 12; ++i) {
        pages.push_back(photoPage(40 + i));
    }
    writeFile(dir / "photos.pdf", makePdf(pages));
    const long long limit = 20 * 1024;
    SearchablePDF::Trace trace;
    SearchablePDF::compress(dir / "photos.pdf", limit, {}, &trace);
    ASSERT_EQ(trace.steps.size(), 10u);
    EXPECT_FALSE(trace.steps[0].gaveUp); // the first is always complete: it is the candidate
    int gaveUp = 0;
    for (std::size_t i = 1; i < trace.steps.size(); ++i) {
        const auto& step = trace.steps[i];
        // Every later rung's images are over the limit, so none of them is built.
        EXPECT_GT(step.jpegBytes, limit) << i;
        EXPECT_EQ(step.pdfBytes, -1) << i;
        gaveUp += step.gaveUp;
        if (step.gaveUp) {
            // Given up as soon as it went over: well before the first rung's full total.
            EXPECT_LT(step.jpegBytes, trace.steps[0].jpegBytes) << i;
        }
    }
    // Nine of the ten steps are given up early; only step 0 runs in full.
    EXPECT_EQ(gaveUp, 9);
    EXPECT_GE(trace.threads, 1);
}

// The bytes of one page's JPEG as the ladder makes it.
long long pageJpegBytes(const fs::path& file, int index, int dpi, double quality) {
    pdf::OpenError error;
    const auto document = pdf::PdfDocument::open(file, error);
    const auto size = document->displaySize(index);
    const double scale = dpi / 72.0;
    auto bitmap = document->render(index, scale, static_cast<int>(std::ceil(size->first * scale)),
                                   static_cast<int>(std::ceil(size->second * scale)));
    ImageOptions options;
    options.metadata = MetadataMode::removeAll;
    options.background = BackgroundColor::white;
    ImageDestination destination(*imageType(OutputFormat::jpeg));
    addImage(*pdf::pageImage(std::move(*bitmap)), destination, OutputFormat::jpeg, options, nullptr,
             quality);
    return static_cast<long long>(destination.finalize().size());
}

// A later PDF whose images fit but whose whole does not is compared with the first PDF, which
// was not built: its images alone outweigh the later PDF, so it never needs building.
TEST(SearchablePDF, ACandidateNotBuiltIsReplacedByASmallerPdf) {
    TempDir dir;
    std::vector<FixturePage> pages;
    for (unsigned i = 0; i < 3; ++i) {
        FixturePage page = photoPage(60 + i);
        // Twelve text lines per page make the text layer heavy enough to push the last PDF over a
        // limit its images fit.
        for (int line = 0; line < 12; ++line) {
            page.texts.push_back({"Riga " + std::to_string(line) + " di un testo che pesa", 20,
                                  20 + 22.0 * line, 14});
        }
        pages.push_back(page);
    }
    writeFile(dir / "lines.pdf", makePdf(pages));
    // A limit the last rung's images fit in, but not its PDF with the text layer on top.
    long long lastImages = 0;
    for (int index = 0; index < 3; ++index) {
        lastImages += pageJpegBytes(dir / "lines.pdf", index, 50, 0.25);
    }
    // A 1000-byte margin over the last rung's images, too little for its text layer.
    const long long limit = lastImages + 1000;
    // The limit must be below the source's size so that the source itself is not the answer.
    ASSERT_LT(limit, static_cast<long long>(fs::file_size(dir / "lines.pdf")));

    SearchablePDF::Trace trace;
    const std::string out = SearchablePDF::compress(dir / "lines.pdf", limit, {}, &trace);
    ASSERT_EQ(trace.steps.size(), 10u);
    EXPECT_EQ(trace.steps[0].pdfBytes, -1); // never built
    const auto& last = trace.steps.back();
    EXPECT_EQ(last.jpegBytes, lastImages);
    ASSERT_GT(last.pdfBytes, limit);
    // The last PDF is lighter than step 0's images alone, so step 0 could never have won and was
    // never built.
    EXPECT_LT(last.pdfBytes, trace.steps[0].jpegBytes);
    // Nothing fitted: the smallest PDF built is the answer, the source being far heavier.
    EXPECT_EQ(static_cast<long long>(out.size()), last.pdfBytes);
    // Kept::none marks that the answer is a built PDF, neither the source nor its re-save.
    EXPECT_EQ(trace.kept, SearchablePDF::Trace::Kept::none);
}

} // namespace
} // namespace vrix
