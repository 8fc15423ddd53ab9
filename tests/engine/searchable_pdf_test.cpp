#include "engine/conversion_error.h"
#include "engine/searchable_pdf.h"
#include "platform/pdf/pdf_document.h"
#include "support/pdf_fixtures.h"

#include <climits>
#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

namespace vrix {
namespace {

using namespace vrix::fixtures;
using Kind = ConversionError::Kind;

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

Kind errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const ConversionError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no ConversionError";
    return Kind::incompatible;
}

struct Opened {
    std::shared_ptr<QPDF> pdf = std::make_shared<QPDF>();
    std::vector<QPDFPageObjectHelper> pages;
};

Opened openOutput(const std::string& bytes) {
    Opened opened;
    opened.pdf->processMemoryFile("output", bytes.data(), bytes.size());
    opened.pages = QPDFPageDocumentHelper(*opened.pdf).getAllPages();
    return opened;
}

std::vector<QPDFObjectHandle> pageImages(QPDFPageObjectHelper& page) {
    std::vector<QPDFObjectHandle> images;
    for (auto& [name, image] : page.getImages()) {
        images.push_back(image);
    }
    return images;
}

TEST(SearchablePDF, QuickPathResavesWithoutDocumentAttributes) {
    TempDir dir;
    writeFile(dir / "in.pdf", editPdf(makePdf({photoPage(1, "Veloce")}),
                                      [](QPDF& pdf) { addDocumentAttributes(pdf); }));
    const auto sourceSize = static_cast<long long>(fs::file_size(dir / "in.pdf"));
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

TEST(SearchablePDF, FirstBuildBecomesTheCandidateWhenNothingFits) {
    TempDir dir;
    writeFile(dir / "photos.pdf", makePdf({photoPage(1), photoPage(2)}));
    SearchablePDF::Trace trace;
    const std::string out = SearchablePDF::compress(dir / "photos.pdf", 1, {}, &trace);
    EXPECT_FALSE(trace.quickPath);

    // Every quality of every rung is reached, in ladder order; only the first is built.
    std::vector<std::pair<int, double>> expectedOrder;
    for (const auto& rung : SearchablePDF::ladder()) {
        for (const double quality : rung.qualities) {
            expectedOrder.emplace_back(rung.dpi, quality);
        }
    }
    ASSERT_EQ(trace.steps.size(), expectedOrder.size());
    for (std::size_t i = 0; i < expectedOrder.size(); ++i) {
        EXPECT_EQ(trace.steps[i].dpi, expectedOrder[i].first);
        EXPECT_EQ(trace.steps[i].quality, expectedOrder[i].second);
        EXPECT_EQ(trace.steps[i].pdfBytes >= 0, i == 0) << i;
    }
    EXPECT_EQ(static_cast<long long>(out.size()), trace.steps[0].pdfBytes);
    EXPECT_EQ(expectedOrder.front(), (std::pair<int, double>{150, 0.75}));
    EXPECT_EQ(expectedOrder.back(), (std::pair<int, double>{50, 0.25}));
}

TEST(SearchablePDF, NeverReturnsPageImagesHeavierThanTheSource) {
    TempDir dir;
    FixturePage page;
    page.texts.push_back({"Solo testo, niente immagini", 72, 100, 14});
    writeFile(dir / "text.pdf",
              editPdf(makePdf({page, page}), [](QPDF& pdf) { addDocumentAttributes(pdf); }));
    SearchablePDF::Trace trace;
    const std::string out = SearchablePDF::compress(dir / "text.pdf", 1, {}, &trace);
    ASSERT_FALSE(trace.steps.empty());
    EXPECT_GT(trace.steps[0].pdfBytes, static_cast<long long>(fs::file_size(dir / "text.pdf")));
    EXPECT_TRUE(trace.keptSource);
    EXPECT_LE(out.size(), fs::file_size(dir / "text.pdf"));
    auto opened = openOutput(out);
    EXPECT_FALSE(opened.pdf->getTrailer().hasKey("/Info"));
    ASSERT_EQ(opened.pages.size(), 2u);
    EXPECT_TRUE(pageImages(opened.pages[0]).empty());
}

TEST(SearchablePDF, ReturnsTheFirstPdfInLadderOrderThatFits) {
    TempDir dir;
    writeFile(dir / "photos.pdf", makePdf({photoPage(3, "Prima"), photoPage(4, "Seconda")}));
    SearchablePDF::Trace probe;
    SearchablePDF::compress(dir / "photos.pdf", 1, {}, &probe);
    const long long first = probe.steps[0].pdfBytes;
    // Limits that the first build misses by a little, by half, and by nearly everything.
    for (const long long limit : {first - 1, first / 2, probe.steps.back().jpegBytes + 20000}) {
        SearchablePDF::Trace trace;
        const std::string out = SearchablePDF::compress(dir / "photos.pdf", limit, {}, &trace);
        ASSERT_FALSE(trace.steps.empty());
        EXPECT_LE(static_cast<long long>(out.size()), limit) << limit;
        EXPECT_EQ(static_cast<long long>(out.size()), trace.steps.back().pdfBytes);
        EXPECT_GE(trace.steps[0].pdfBytes, 0);
        for (std::size_t i = 1; i < trace.steps.size(); ++i) {
            const auto& step = trace.steps[i];
            // Later qualities are built only when their images fit.
            EXPECT_EQ(step.pdfBytes >= 0, step.jpegBytes <= limit) << limit << " step " << i;
            if (i + 1 < trace.steps.size() && step.pdfBytes >= 0) {
                EXPECT_GT(step.pdfBytes, limit); // anything that fitted would have ended it
            }
        }
        const auto text = [&] {
            writeFile(dir / "out.pdf", out);
            return pdftotext(dir / "out.pdf");
        }();
        EXPECT_NE(text.find("Prima"), std::string::npos);
        EXPECT_NE(text.find("Seconda"), std::string::npos);
    }
}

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
    EXPECT_EQ(std::system(("qpdf --check " + quoted(dir / "out.pdf") + " >/dev/null").c_str()), 0);

    pdf::OpenError error;
    const auto source_ = pdf::PdfDocument::open(dir / "white.pdf", error);
    const auto output = pdf::PdfDocument::open(dir / "out.pdf", error);
    ASSERT_TRUE(source_ && output);
    const auto size = output->displaySize(0);
    EXPECT_NEAR(size->first, 460, 0.01);
    EXPECT_NEAR(size->second, 360, 0.01);

    const auto bitmap = output->render(0, 1.0, 460, 360);
    ASSERT_TRUE(bitmap);
    int darkest = 255;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 460; ++x) {
            darkest = std::min<int>(darkest, bitmap->data()[y * bitmap->stride() + x * 4 + 1]);
        }
    }
    EXPECT_GT(darkest, 240);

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

TEST(SearchablePDF, BadSourcesFailBeforeAnyOutput) {
    TempDir dir;
    writeFile(dir / "plain.pdf", makePdf({photoPage(1)}));
    ASSERT_TRUE(encrypt(dir / "plain.pdf", dir / "locked.pdf", "user", "owner"));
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
    EXPECT_EQ(errorOf([&] { SearchablePDF::compress(dir / "absurd.pdf", 1000, {}); }),
              Kind::cannotWrite);

    // A page tree that contains itself and a resource nested far deeper than any real file:
    // both paths end, one way or the other.
    std::string bomb = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >> endobj\n"
                       "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
                       "/Resources << /X ";
    bomb += std::string(100000, '[') + std::string(100000, ']');
    bomb += " >> >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    writeFile(dir / "bomb.pdf", bomb);
    for (const long long limit : {LLONG_MAX, 1LL}) {
        try {
            SearchablePDF::compress(dir / "bomb.pdf", limit, {});
        } catch (const ConversionError&) {
        }
    }
}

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

} // namespace
} // namespace vrix
