#include "engine/conversion_error.h"
#include "engine/output_paths.h"
#include "engine/pdf_to_images.h"
#include "platform/image/image_destination.h"
#include "platform/lifetime/stop_signal.h"
#include "support/busy_page_workers.h"
#include "support/conversion_errors.h"
#include "support/pdf_fixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vips/vips8>

namespace vrix {
namespace {

using namespace vrix::fixtures;
using vips::VImage;

std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> result;
    for (const auto& file : files) {
        result.push_back(file.filename().string());
    }
    return result;
}

FixturePage textPage(const std::string& text) {
    FixturePage page;
    page.texts.push_back({text, 72, 144, 28});
    page.texts.push_back({"The quick brown fox jumps over the lazy dog", 72, 300, 14});
    page.blackBoxes.push_back({72, 400, 200, 100});
    return page;
}

TEST(PdfToImages, NamesCarryThePageNumberOnlyForSeveralPages) {
    struct Case {
        int pages;
        std::string suffix;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, "", {"Report.png"}},
        {2, "", {"Report-1.png", "Report-2.png"}},
        {2, "-web", {"Report-web-1.png", "Report-web-2.png"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "Report.pdf", makePdf(std::vector<FixturePage>(c.pages, textPage("x"))));
        ImageOptions image;
        image.pdfDPI = 36;
        OutputOptions output;
        output.suffix = c.suffix;
        const auto files = convertPDFToImages(dir / "Report.pdf", OutputFormat::png, image, output);
        EXPECT_EQ(names(files), c.expected);
        for (const auto& file : files) {
            EXPECT_TRUE(fs::exists(file));
            EXPECT_EQ(file.parent_path(), dir.path());
        }
    }
}

TEST(PdfToImages, PixelSizeFollowsTheResolutionWithAFloorOf36) {
    TempDir dir;
    writeFile(dir / "a4.pdf", makePdf({FixturePage{}}));
    struct Case {
        int dpi;
        int width;
        int height;
    };
    for (const Case c : {Case{72, 596, 842}, Case{150, 1241, 1754}, Case{10, 298, 421}}) {
        ImageOptions image;
        image.pdfDPI = c.dpi;
        OutputOptions output;
        output.conflict = ConflictPolicy::overwrite;
        PathReservations::shared().clear();
        const auto files = convertPDFToImages(dir / "a4.pdf", OutputFormat::png, image, output);
        ASSERT_EQ(files.size(), 1u);
        const VImage png = VImage::new_from_file(files[0].c_str());
        EXPECT_EQ(png.width(), c.width) << c.dpi;
        EXPECT_EQ(png.height(), c.height) << c.dpi;
        EXPECT_EQ(png.bands(), 3);
    }
}

TEST(PdfToImages, QuarterTurnsGiveLandscapeBitmapsWithUprightContent) {
    TempDir dir;
    FixturePage page;
    page.width = 200;
    page.height = 400;
    page.blackBoxes.push_back({0, 0, 100, 100}); // top-left corner of the upright page
    writeFile(dir / "turned.pdf", editPdf(makePdf({page, page, page}), [](QPDF& pdf) {
                  setRotation(pdf, 0, 90);
                  setRotation(pdf, 1, 180);
                  setRotation(pdf, 2, 270);
              }));
    ImageOptions image;
    image.pdfDPI = 72;
    const auto files = convertPDFToImages(dir / "turned.pdf", OutputFormat::png, image, {});
    ASSERT_EQ(files.size(), 3u);
    const int widths[] = {400, 200, 400};
    // Where the black corner lands when the page is shown turned: top right, bottom right,
    // bottom left.
    const std::pair<int, int> corner[] = {{350, 50}, {150, 350}, {50, 150}};
    for (int i = 0; i < 3; ++i) {
        const VImage png = VImage::new_from_file(files[i].c_str());
        EXPECT_EQ(png.width(), widths[i]) << i;
        EXPECT_EQ(png.height(), 600 - widths[i]) << i;
        EXPECT_LT(png.getpoint(corner[i].first, corner[i].second)[0], 10) << i;
        EXPECT_GT(png.getpoint(png.width() / 2, png.height() / 2)[0], 245) << i;
    }
}

TEST(PdfToImages, PagesThatCannotBeRenderedLeaveGapsInTheNumbering) {
    TempDir dir;
    writeFile(dir / "Doc.pdf",
              editPdf(makePdf({FixturePage{}, FixturePage{}, FixturePage{}, FixturePage{}}),
                      [](QPDF& pdf) {
                          setCropBox(pdf, 1, 100, 100, 100, 300); // empty
                          setAbsurdSize(pdf, 3);
                      }));
    ImageOptions image;
    image.pdfDPI = 36;
    const auto files = convertPDFToImages(dir / "Doc.pdf", OutputFormat::jpeg, image, {});
    EXPECT_EQ(names(files), (std::vector<std::string>{"Doc-1.jpg", "Doc-3.jpg"}));
    EXPECT_FALSE(fs::exists(dir / "Doc-2.jpg"));
    EXPECT_FALSE(fs::exists(dir / "Doc-4.jpg"));

    // When no page can be rendered at all, the source is unreadable.
    writeFile(dir / "None.pdf",
              editPdf(makePdf({FixturePage{}}), [](QPDF& pdf) { setAbsurdSize(pdf, 0); }));
    EXPECT_EQ(vrix::testing::errorOf(
                  [&] { convertPDFToImages(dir / "None.pdf", OutputFormat::png, image, {}); }),
              ConversionError::Kind::cannotRead);
}

TEST(PdfToImages, GreyPagesAreSingleChannel) {
    TempDir dir;
    writeFile(dir / "grey.pdf", makePdf({textPage("Grigio")}));
    ImageOptions image;
    image.pdfDPI = 36;
    image.grayscale = true;
    for (const auto format : {OutputFormat::png, OutputFormat::jpeg}) {
        const auto files = convertPDFToImages(dir / "grey.pdf", format, image, {});
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(VImage::new_from_file(files[0].c_str()).bands(), 1);
    }
}

TEST(PdfToImages, SizeLimitHoldsForEveryPage) {
    TempDir dir;
    FixturePage photo;
    photo.noisePixels = 600;
    photo.noiseSeed = 7;
    writeFile(dir / "photos.pdf", makePdf({photo, photo}));
    ImageOptions image;
    image.maxKB = 60;
    const auto files = convertPDFToImages(dir / "photos.pdf", OutputFormat::jpeg, image, {});
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        EXPECT_LE(fs::file_size(file), 60u * 1024);
        EXPECT_GT(fs::file_size(file), 10u * 1024);
    }
}

TEST(PdfToImages, SkipPolicyStopsAtATakenName) {
    TempDir dir;
    writeFile(dir / "Doc.pdf", makePdf({FixturePage{}, FixturePage{}}));
    writeFile(dir / "Doc-1.png", "already here");
    ImageOptions image;
    image.pdfDPI = 36;
    OutputOptions output;
    output.conflict = ConflictPolicy::skip;
    try {
        convertPDFToImages(dir / "Doc.pdf", OutputFormat::png, image, output);
        FAIL() << "not skipped";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.kind(), ConversionError::Kind::skipped);
        EXPECT_EQ(error.errorDescription(), "Esiste già “Doc-1.png”");
    }
    EXPECT_EQ(readFile(dir / "Doc-1.png"), "already here");
    EXPECT_FALSE(fs::exists(dir / "Doc-2.png"));
}

TEST(PdfToImages, BadSourcesFailWithTheirError) {
    TempDir dir;
    const std::string plain = makePdf({textPage("Segreto")});
    writeFile(dir / "plain.pdf", plain);
    ASSERT_TRUE(encrypt(dir / "plain.pdf", dir / "locked.pdf", "user", "owner"));
    ASSERT_TRUE(encrypt(dir / "plain.pdf", dir / "owner.pdf", "", "owner"));
    writeFile(dir / "garbage.pdf", "garbage, not a PDF");
    writeFile(dir / "truncated.pdf", plain.substr(0, plain.size() / 3));
    writeFile(dir / "empty.pdf", editPdf(plain, [](QPDF& pdf) {
                  QPDFPageDocumentHelper helper(pdf);
                  helper.removePage(helper.getAllPages().front());
              }));
    // A page tree that contains itself and a resource nested far deeper than any real file.
    std::string bomb = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >> endobj\n"
                       "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
                       "/Resources << /X ";
    bomb += std::string(100000, '[') + std::string(100000, ']');
    bomb += " >> >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    writeFile(dir / "bomb.pdf", bomb);

    ImageOptions image;
    image.pdfDPI = 36;
    using Kind = ConversionError::Kind;
    const std::pair<std::string, Kind> cases[] = {
        {"locked.pdf", Kind::locked},        {"garbage.pdf", Kind::cannotRead},
        {"truncated.pdf", Kind::cannotRead}, {"empty.pdf", Kind::cannotRead},
        {"missing.pdf", Kind::cannotRead},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(vrix::testing::errorOf(
                      [&] { convertPDFToImages(dir / name, OutputFormat::png, image, {}); }),
                  kind)
            << name;
        EXPECT_EQ(vrix::testing::errorOf([&] { pdfText(dir / name); }), kind) << name;
    }
    EXPECT_EQ(convertPDFToImages(dir / "owner.pdf", OutputFormat::png, image, {}).size(), 1u);
    EXPECT_NE(pdfText(dir / "owner.pdf").find("Segreto"), std::string::npos);

    // The bomb ends, one way or the other, without hanging or crashing.
    try {
        convertPDFToImages(dir / "bomb.pdf", OutputFormat::png, image, {});
    } catch (const ConversionError&) {
    }
}

TEST(PdfToImages, MatchesPdftoppmAt150Dpi) {
    TempDir dir;
    writeFile(dir / "text.pdf", makePdf({textPage("Confronto"), textPage("Seconda pagina")}));
    const auto files = convertPDFToImages(dir / "text.pdf", OutputFormat::png, {}, {});
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(
        std::system(("pdftoppm -r 150 -png " + quoted(dir / "text.pdf") + " " + quoted(dir / "ref"))
                        .c_str()),
        0);
    for (int i = 0; i < 2; ++i) {
        const VImage ours = VImage::new_from_file(files[i].c_str());
        const VImage theirs =
            VImage::new_from_file((dir / ("ref-" + std::to_string(i + 1) + ".png")).c_str());
        ASSERT_EQ(ours.width(), theirs.width());
        ASSERT_EQ(ours.height(), theirs.height());
        // Anti-aliasing differs between the two rasterisers; the content must not.
        EXPECT_LT((ours - theirs).abs().avg(), 2.0) << i;
        EXPECT_LT(ours.avg(), 254.0); // the page is not blank
    }
}

TEST(PdfToImages, ConcurrentConversionsGiveTheSamePixels) {
    TempDir dir;
    const std::string bytes = makePdf({textPage("Parallelo"), textPage("Due")});
    constexpr int count = 4;
    std::vector<std::vector<fs::path>> outputs(count);
    for (int i = 0; i < count; ++i) {
        fs::create_directories(dir / std::to_string(i));
        writeFile(dir / std::to_string(i) / "doc.pdf", bytes);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            ImageOptions image;
            image.pdfDPI = 100;
            outputs[i] = convertPDFToImages(dir / std::to_string(i) / "doc.pdf", OutputFormat::png,
                                            image, {});
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 1; i < count; ++i) {
        ASSERT_EQ(outputs[i].size(), 2u);
        for (int page = 0; page < 2; ++page) {
            const VImage a = VImage::new_from_file(outputs[0][page].c_str());
            const VImage b = VImage::new_from_file(outputs[i][page].c_str());
            EXPECT_EQ((a - b).abs().max(), 0) << i << " page " << page;
        }
    }
}

// A document longer than the pages made ahead of the writing, each page of its own size, so a
// page written out of turn or under another page's name shows.
std::vector<FixturePage> pagesOfGrowingSize(int count) {
    std::vector<FixturePage> pages(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        pages[i].width = 100 + 7 * i;
        pages[i].height = 300 - 5 * i;
        pages[i].blackBoxes.push_back({10, 10, 20, 20});
    }
    return pages;
}

std::string pageName(const std::string& stem, int page) {
    return stem + "-" + std::to_string(page) + ".png";
}

TEST(PdfToImages, EveryPageOfALongDocumentInOrderWithItsSize) {
    TempDir dir;
    constexpr int count = 40;
    writeFile(dir / "Long.pdf", makePdf(pagesOfGrowingSize(count)));
    ImageOptions image;
    image.pdfDPI = 72;
    const auto files = convertPDFToImages(dir / "Long.pdf", OutputFormat::png, image, {});
    ASSERT_EQ(files.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(files[i], dir / pageName("Long", i + 1));
        const VImage png = VImage::new_from_file(files[i].c_str());
        EXPECT_EQ(png.width(), 100 + 7 * i) << i;
        EXPECT_EQ(png.height(), 300 - 5 * i) << i;
        EXPECT_LT(png.getpoint(20, 20)[0], 10) << i; // drawn, not blank
    }
}

// What the user had under a page's name before the conversion.
std::string usersFile(int page) {
    return "the user's own file " + std::to_string(page);
}

TEST(PdfToImages, AWriteThatFailsAtAMiddlePageLeavesTheEarlierPagesAndNoLaterOne) {
    constexpr int count = 30;
    // An early page, and one far enough in to be made well ahead of its turn; with the names
    // free, and with the user's own files under every other page's name, which the pages
    // replace one by one.
    for (const bool usersFiles : {false, true}) {
        for (const int failing : {3, 20}) {
            TempDir dir;
            writeFile(dir / "Doc.pdf", makePdf(pagesOfGrowingSize(count)));
            // A folder where the page's file would go: overwriting is allowed, but no file
            // replaces a folder.
            fs::create_directory(dir / pageName("Doc", failing));
            for (int page = 1; page <= count && usersFiles; ++page) {
                if (page != failing) {
                    writeFile(dir / pageName("Doc", page), usersFile(page));
                }
            }
            ImageOptions image;
            image.pdfDPI = 36;
            OutputOptions output;
            output.conflict = ConflictPolicy::overwrite;
            EXPECT_EQ(vrix::testing::errorOf([&] {
                          convertPDFToImages(dir / "Doc.pdf", OutputFormat::png, image, output);
                      }),
                      ConversionError::Kind::cannotWrite)
                << failing;
            for (int page = 1; page <= count; ++page) {
                const fs::path file = dir / pageName("Doc", page);
                if (page < failing) {
                    ASSERT_TRUE(fs::is_regular_file(file)) << failing << " " << page;
                    // Half size at 36 dpi, rounded up.
                    EXPECT_EQ(VImage::new_from_file(file.c_str()).height(),
                              (301 - 5 * (page - 1)) / 2);
                } else if (page == failing) {
                    EXPECT_TRUE(fs::is_directory(file));
                    EXPECT_TRUE(fs::is_empty(file));
                } else if (usersFiles) {
                    EXPECT_EQ(readFile(file), usersFile(page)) << failing << " " << page;
                } else {
                    EXPECT_FALSE(fs::exists(file)) << failing << " " << page;
                }
            }
            // The source, the pages' names and the folder: no temporary file is left behind.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                      usersFiles ? count + 1 : failing + 1);
        }
    }
}

// Raises the quit signal for the length of one test.
class Quitting {
public:
    Quitting() { requestStop(); }
    ~Quitting() { clearStopForTesting(); }
    Quitting(const Quitting&) = delete;
    Quitting& operator=(const Quitting&) = delete;
};

TEST(PdfToImages, QuittingEndsTheDocumentBeforeItsNextPage) {
    TempDir dir;
    writeFile(dir / "Doc.pdf", makePdf(pagesOfGrowingSize(3)));
    ImageOptions image;
    image.pdfDPI = 36;
    {
        const Quitting quitting;
        EXPECT_THROW(convertPDFToImages(dir / "Doc.pdf", OutputFormat::png, image, {}),
                     WorkStopped);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // Once the signal is down again the same document converts whole.
    EXPECT_EQ(convertPDFToImages(dir / "Doc.pdf", OutputFormat::png, image, {}).size(), 3u);
}

// A quit once the first pages are on disk, with the user's own files under every page's name and
// the overwrite policy: the pages written stay, as at an error (taking one back would leave
// neither it nor the file it replaced), each name holds either the user's file or a whole page,
// and no hidden page file is left.
TEST(PdfToImages, AQuitMidDocumentLeavesEveryNameWithTheUsersFileOrAWholePage) {
    TempDir dir;
    constexpr int count = 16;
    std::vector<FixturePage> pages(count);
    for (auto& page : pages)
        page.noisePixels = 400; // PNG-heavy pages: the workers stage later pages meanwhile
    writeFile(dir / "Doc.pdf", makePdf(pages));
    for (int page = 1; page <= count; ++page) {
        writeFile(dir / pageName("Doc", page), usersFile(page));
    }
    ImageOptions image;
    image.pdfDPI = 150;
    OutputOptions output;
    output.conflict = ConflictPolicy::overwrite;
    // The quit comes at the first check after page 1 has replaced the user's file.
    requestStopWhenForTesting([&] { return readFile(dir / pageName("Doc", 1)) != usersFile(1); });
    EXPECT_THROW(convertPDFToImages(dir / "Doc.pdf", OutputFormat::png, image, output),
                 WorkStopped);
    clearStopForTesting();

    int replaced = 0;
    for (int page = 1; page <= count; ++page) {
        const fs::path file = dir / pageName("Doc", page);
        if (readFile(file) == usersFile(page)) {
            continue;
        }
        ++replaced;
        ASSERT_TRUE(fs::is_regular_file(file)) << page;
        // Whole: it decodes to its last row, at the page's size (A4 at 150 dpi).
        const VImage png = VImage::new_from_file(file.c_str(), VImage::option()->set("fail", true));
        EXPECT_EQ(png.width(), 1241) << page;
        EXPECT_EQ(png.height(), 1754) << page;
        EXPECT_NO_THROW(png.avg()) << page;
    }
    EXPECT_EQ(replaced, 1); // page 1, and no page after the quit
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              count + 1);
}

// A conversion makes its pages itself when no worker is free for them: it never waits for
// another conversion's pages to be made.
TEST(PdfToImages, ADocumentConvertsOnItsOwnThreadWhileEveryWorkerIsBusyConcurrently) {
    TempDir dir;
    constexpr int count = 5;
    writeFile(dir / "Doc.pdf", makePdf(pagesOfGrowingSize(count)));
    ImageOptions image;
    image.pdfDPI = 72;
    std::vector<fs::path> files;
    {
        const BusyPageWorkers busy;
        ASSERT_TRUE(busy.allBusy());
        files = convertPDFToImages(dir / "Doc.pdf", OutputFormat::png, image, {});
    }
    ASSERT_EQ(files.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(files[i], dir / pageName("Doc", i + 1));
        EXPECT_EQ(VImage::new_from_file(files[i].c_str()).width(), 100 + 7 * i) << i;
    }
}

TEST(PdfToImages, TextOfAllPages) {
    TempDir dir;
    writeFile(dir / "text.pdf", makePdf({textPage("Alfa"), textPage("Omega")}));
    const std::string text = pdfText(dir / "text.pdf");
    EXPECT_NE(text.find("Alfa"), std::string::npos);
    EXPECT_NE(text.find("Omega"), std::string::npos);
    EXPECT_LT(text.find("Alfa"), text.find("Omega"));
}

// The message of the ConversionError that `work` throws; empty when it throws none.
std::string messageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const ConversionError& error) {
        return error.errorDescription();
    }
    return {};
}

// An encoder this machine cannot create (as with a libheif built without an HEVC encoder), for
// the length of one test.
class MissingEncoder {
public:
    explicit MissingEncoder(ImageType type) : type_(type) { pretendEncoderMissing(type_, true); }
    ~MissingEncoder() { pretendEncoderMissing(type_, false); }
    MissingEncoder(const MissingEncoder&) = delete;
    MissingEncoder& operator=(const MissingEncoder&) = delete;

private:
    ImageType type_;
};

TEST(PdfToImages, EncoderThatCannotBeCreatedIsFormatUnavailableWithTheFormatsLabel) {
    const std::pair<ImageType, OutputFormat> cases[] = {
        {ImageType::heic, OutputFormat::heic},
        {ImageType::jpeg, OutputFormat::jpeg},
        {ImageType::png, OutputFormat::png},
    };
    for (const auto& [type, format] : cases) {
        for (long long maxKB : {0LL, 200LL}) {
            TempDir dir;
            writeFile(dir / "Report.pdf", makePdf({textPage("x")}));
            ImageOptions image;
            image.pdfDPI = 36;
            image.maxKB = maxKB;
            const MissingEncoder missing(type);
            EXPECT_EQ(messageOf([&] {
                          convertPDFToImages(dir / "Report.pdf", format, image, OutputOptions{});
                      }),
                      ConversionError::formatUnavailable(format).errorDescription())
                << shortName(format) << " maxKB " << maxKB;
            EXPECT_FALSE(fs::exists(dir / ("Report." + std::string(fileExtension(format)))));
        }
    }
    EXPECT_EQ(ConversionError::formatUnavailable(OutputFormat::jpeg).errorDescription(),
              "Il formato JPG non \u00e8 disponibile su questo computer");
}

} // namespace
} // namespace vrix
