/*
 * Exercises Thumbnailer in two ways. The static make() decodes one file synchronously into an
 * upright image no larger than a given side, and request() queues the work on a pool and later
 * emits thumbnailReady with the item's id on the GUI thread. The tests feed it generated photos,
 * PDFs and videos, broken or oversized files, pipes and a device, then check sizes, orientation
 * and colours, and check that failures deliver nothing. forget() drops an id's result even when it
 * is already made, and waitForDone() finishes the queued work. processEvents() is what lets queued
 * deliveries reach the collect() handler, and a raised stop signal keeps queued requests from
 * reading files.
 */
#include "app/thumbnailer.h"
#include "app_test_support.h"
#include "engine/media_fixtures.h"
#include "platform/lifetime/stop_signal.h"
#include "support/pdf_fixtures.h"
#include "support/pipe_watchdog.h"
#include "support/qimage_colour.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace vrix {
namespace {

class ThumbnailerTest : public ::testing::Test {
protected:
    // Calls testing::testApplication() before each test body, because the tests later rely on
    // QCoreApplication::instance() and processEvents().
    ThumbnailerTest() { testing::testApplication(); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Left half red, right half blue, saved with the given orientation tag.
    QString writeHalves(const char* name, int width, int height,
                        QImageIOHandler::Transformations transformation =
                            QImageIOHandler::TransformationNone) const {
        // Format_RGB32 has no alpha, so the colour checks read plain red and blue. For an odd
        // width the middle column is blue, since x < width / 2 is false there; a width of 5, for
        // example, makes column 2 blue.
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        QImageWriter writer(path(name));
        // The pixels are written as drawn, and the tag only tells a viewer how to turn them. A
        // thumbnail that comes out upright therefore shows that the reader applied the tag.
        writer.setTransformation(transformation);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path(name);
    }

    void writeBytes(const char* name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Records every thumbnail delivered, by id.
    void collect(Thumbnailer& thumbnailer) {
        // Keeps each image under its id and fails the test on a second delivery for the same id.
        QObject::connect(&thumbnailer, &Thumbnailer::thumbnailReady,
                         [this](const QUuid& id, const QImage& image) {
                             EXPECT_EQ(delivered.count(id), 0u) << "delivered twice";
                             delivered[id] = image;
                         });
    }

    // The thresholds are loose to allow for the blending that scaling and JPEG compression cause
    // near the border between the halves.
    static bool isRed(QRgb pixel) {
        return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
    }
    static bool isBlue(QRgb pixel) {
        return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
    }

    QTemporaryDir dir;
    // Filled only from thumbnailReady. Tests call processEvents before reading it, because
    // deliveries reach this thread through its event loop.
    std::map<QUuid, QImage> delivered;
};

TEST_F(ThumbnailerTest, ARotatedPhotoComesOutUpright) {
    // Stored 60 × 40 with "rotate 90° clockwise to show": shown 40 × 60, red on top.
    const QString file =
        writeHalves("ruotata.jpg", 60, 40, QImageIOHandler::TransformationRotate90);
    // The side of 80 exceeds both upright sides, so no scaling happens. The checks at y 5 and y 55
    // then land in the red top half and the blue bottom half.
    const QImage thumbnail = Thumbnailer::make(file, FileKind::image, 80);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(40, 60)) << "small images are never enlarged";
    EXPECT_TRUE(isRed(thumbnail.pixel(20, 5)));
    EXPECT_TRUE(isBlue(thumbnail.pixel(20, 55)));
}

// Rows draw thumbnails 40 points wide: that many pixels on a 1× screen, more on finer ones.
TEST_F(ThumbnailerTest, TheSideIsTheDrawnSizeInTheScreensPixels) {
    // Each side is 40 times the scale, so 1.5 × 40 = 60. A zero or negative scale gives 80, the
    // side for a 2× screen.
    const std::pair<qreal, int> cases[] = {{1.0, 40},  {1.25, 50}, {1.5, 60}, {2.0, 80},
                                           {3.0, 120}, {0.0, 80},  {-1.0, 80}};
    for (const auto& [scale, side] : cases)
        EXPECT_EQ(Thumbnailer::pixelSide(scale), side) << scale;
    EXPECT_EQ(Thumbnailer::screenScale(), 2.0) << "no screen without a GUI: taken as 2×";
}

TEST_F(ThumbnailerTest, ALargePhotoIsReducedToTheSideOnItsLongerSide) {
    // The longer side becomes the given side and the other keeps the ratio. At side 80, 4000 ×
    // 3000 gives 80 × 60, and 1000 × 10 gives 80 × 0.8, which comes out as a height of 1.
    const struct {
        int width, height, side;
        QSize expected;
    } cases[] = {{4000, 3000, 80, {80, 60}},
                 {3000, 4000, 80, {60, 80}},
                 {1000, 10, 80, {80, 1}},
                 {4000, 3000, 40, {40, 30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.side));
        // Every case rewrites the same file name, so only the current case's image is on disk.
        const QString file = writeHalves("grande.png", c.width, c.height);
        const QImage thumbnail = Thumbnailer::make(file, FileKind::image, c.side);
        EXPECT_EQ(thumbnail.size(), c.expected);
        // Red at the top-left and blue at the bottom-right show that the image was neither flipped
        // nor cropped to one half.
        EXPECT_TRUE(isRed(thumbnail.pixel(0, 0)));
        EXPECT_TRUE(isBlue(thumbnail.pixel(thumbnail.width() - 1, thumbnail.height() - 1)));
    }
}

TEST_F(ThumbnailerTest, BrokenHugeOrMissingFilesGiveNoThumbnail) {
    // A valid 400 × 300 JPEG. Its bytes seed the truncated copy, and it is also requested below as
    // audio, which must give nothing for that kind.
    QFile whole(writeHalves("intera.jpg", 400, 300));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray jpeg = whole.readAll();
    writeBytes("troncata.jpg", jpeg.left(jpeg.size() / 2));
    writeBytes("rumore.jpg", QByteArray(5000, '\x5a'));
    writeBytes("vuota.png", {});
    // A header that claims ten billion pixels.
    writeBytes("enorme.ppm", QByteArray("P6\n100000 100000\n255\n") + QByteArray(64, '\0'));
    // A PDF holding only a catalog object and no page.
    writeBytes("rotto.pdf", "%PDF-1.7\n1 0 obj << /Type /Catalog >>\n%%EOF\n");
    // The explicit length of 12 keeps the leading zero bytes, where the constructor without a
    // length would stop. A repeated filler byte follows.
    writeBytes("rotto.mp4", QByteArray("\0\0\0\x18"
                                       "ftypmp42",
                                       12) +
                                QByteArray(4000, '\x11'));

    // Half a JPEG may or may not decode (libjpeg fills what is missing, and whether the loader
    // notices the truncation depends on how far it reads at the reduced size): either way it
    // must neither crash nor give anything but a small picture.
    const QImage half = Thumbnailer::make(path("troncata.jpg"), FileKind::image, 80);
    EXPECT_TRUE(half.isNull() || std::max(half.width(), half.height()) <= 80);

    const std::pair<const char*, FileKind> cases[] = {
        {"rumore.jpg", FileKind::image}, {"vuota.png", FileKind::image},
        {"enorme.ppm", FileKind::image}, {"manca.jpg", FileKind::image},
        {"rotto.pdf", FileKind::pdf},    {"rotto.mp4", FileKind::video},
        {"intera.jpg", FileKind::audio},
    };
    // Each case goes through both make() and request(), so the synchronous path and the pooled
    // path must agree that there is no thumbnail.
    Thumbnailer thumbnailer;
    collect(thumbnailer);
    for (const auto& [name, kind] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Thumbnailer::make(path(name), kind, 80).isNull());
        thumbnailer.request(QUuid::createUuid(), path(name), kind);
    }
    // Waiting here and then processing events gives any queued delivery its chance, so an empty
    // map means nothing was emitted.
    thumbnailer.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty()) << "a file without a thumbnail keeps its icon";
}

// A pipe named like a picture would hold a decoder for ever: it is refused by its type, and
// the pictures beside it still get theirs.
TEST_F(ThumbnailerTest, PipesAndDevicesGetNoThumbnailAndAreNeverOpened) {
    // The paths are handed to endsWithoutWaitingOn, which reports whether a call finishes without
    // blocking on any of them.
    std::vector<std::filesystem::path> pipes;
    for (const char* name : {"tubo.jpg", "tubo.pdf", "tubo.mp4"}) {
        pipes.emplace_back(path(name).toStdString());
        ASSERT_TRUE(testing::makePipe(pipes.back())) << name;
    }
    // A link named like a picture whose target is a device, not a regular file. make() must refuse
    // it just as it refuses the pipes.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("dispositivo.png")));
    const std::pair<const char*, FileKind> cases[] = {{"tubo.jpg", FileKind::image},
                                                      {"tubo.pdf", FileKind::pdf},
                                                      {"tubo.mp4", FileKind::video},
                                                      {"dispositivo.png", FileKind::image}};
    for (const auto& [name, kind] : cases) {
        QImage made;
        EXPECT_TRUE(testing::endsWithoutWaitingOn(
            pipes, [&] { made = Thumbnailer::make(path(name), kind, 80); }))
            << name << " waited on the pipe";
        EXPECT_TRUE(made.isNull()) << name;
    }

    Thumbnailer thumbnailer;
    collect(thumbnailer);
    const QUuid photo = QUuid::createUuid();
    for (const auto& [name, kind] : cases)
        thumbnailer.request(QUuid::createUuid(), path(name), kind);
    // A real photo queued after the refused items must still arrive, so the refusals do not stall
    // the pool.
    thumbnailer.request(photo, writeHalves("foto.png", 300, 200), FileKind::image);
    // Waiting from another thread: the results are delivered below, on this one.
    EXPECT_TRUE(testing::endsWithoutWaitingOn(pipes, [&] { thumbnailer.waitForDone(); }));
    QCoreApplication::processEvents();
    // Exactly one delivery, the photo's, shows that the pipes and the device produced nothing.
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.count(photo), 1u);
}

// Photos in wide gamuts and in CMYK, thumbnailed at once on the pool: each shows the colours a
// colour-managed viewer shows for its source.
TEST_F(ThumbnailerTest, PhotosShowTheColoursOfTheirOwnProfile) {
    // An empty optional means the CMYK profile could not be found, and without it the CMYK case
    // cannot be written.
    const auto swop = testing::swopCmykProfile();
    ASSERT_TRUE(swop) << "ghostscript's CMYK profile is missing";
    // The same RGB stripes are tagged with two different profiles. A reader that ignored profiles
    // would give one mean for both, while the managed reference differs.
    const std::vector<std::vector<unsigned char>> rgb = {
        {30, 200, 60}, {20, 160, 120}, {230, 40, 30}, {60, 220, 40}};
    const std::vector<std::vector<unsigned char>> cmyk = {
        {0, 200, 230, 0}, {230, 25, 200, 25}, {255, 150, 0, 0}, {25, 50, 230, 10}};
    const struct {
        const char* name;
        testing::Stored stored;
        std::optional<testing::Profile> profile;
    } kinds[] = {
        {"adobe.jpg", testing::stripes(400, 300, rgb), testing::adobeRgbProfile()},
        {"p3.heic", testing::stripes(400, 300, rgb), testing::displayP3Profile()},
        {"p3.png", testing::stripes(400, 300, rgb), testing::displayP3Profile()},
        {"cmyk.jpg", testing::stripes(400, 300, cmyk), swop},
    };
    Thumbnailer thumbnailer;
    collect(thumbnailer);
    std::map<QUuid, testing::Colour> expected;
    // Three copies of each kind queue twelve requests before any wait, so the colour handling of
    // several files is in flight on the pool together.
    for (int copy = 0; copy < 3; ++copy)
        for (const auto& kind : kinds) {
            const QString name = QString::number(copy) + QString::fromUtf8(kind.name);
            // encodeName gives the path in the local file-system encoding that std::filesystem
            // expects.
            const std::filesystem::path file(QFile::encodeName(path(name.toUtf8())).toStdString());
            testing::writeTagged(file, kind.stored, kind.profile);
            const QUuid id = QUuid::createUuid();
            // The reference colour is computed from the written file itself, independently of
            // Thumbnailer.
            expected[id] = testing::colourManagedMean(file);
            thumbnailer.request(id, path(name.toUtf8()), FileKind::image);
        }
    thumbnailer.waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), expected.size());
    for (const auto& [id, colour] : expected) {
        const QImage& thumbnail = delivered[id];
        // 400 × 300 at side 80 gives 80 × 60.
        EXPECT_EQ(thumbnail.size(), QSize(80, 60));
        // A deltaE of at most 2 allows only a barely visible difference between the thumbnail's
        // mean and the colour-managed mean.
        EXPECT_LE(testing::deltaE(testing::meanOf(thumbnail), colour), 2.0);
    }
}

TEST_F(ThumbnailerTest, AfterTheQuitNoFurtherFileIsRead) {
    Thumbnailer thumbnailer;
    collect(thumbnailer);
    const QString file = writeHalves("foto.png", 300, 200);
    // Raised before any request, so each of the four jobs runs while the stop is up. It is cleared
    // only after waitForDone, once every job has finished.
    requestStop();
    for (int i = 0; i < 4; ++i)
        thumbnailer.request(QUuid::createUuid(), file, FileKind::image);
    thumbnailer.waitForDone();
    clearStopForTesting();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(ThumbnailerTest, APdfShowsItsFirstPage) {
    namespace fx = fixtures;
    fx::FixturePage wide{400, 200, {}, {{0, 0, 200, 200}}}; // left half black
    fx::FixturePage tall{200, 400, {}, {}};
    fx::writeFile(std::filesystem::path(path("pagine.pdf").toStdString()),
                  fx::makePdf({wide, tall}));
    const QImage thumbnail = Thumbnailer::make(path("pagine.pdf"), FileKind::pdf, 80);
    // The first page is 400 × 200, so side 80 gives 80 × 40. The second page is taller and would
    // give 40 × 80, which rules it out.
    ASSERT_EQ(thumbnail.size(), QSize(80, 40));
    // Column 6 lies in the black left half and column 74 in the light right half, with margins for
    // blending at the edges.
    EXPECT_LT(qGray(thumbnail.pixel(6, 20)), 40);
    EXPECT_GT(qGray(thumbnail.pixel(74, 20)), 215);
}

TEST_F(ThumbnailerTest, AVideoShowsAFrameTurnedAsPlayed) {
    testing::TempFolder folder;
    const auto plain = folder.path() / "video.mp4";
    const auto turned = folder.path() / "ruotato.mp4";
    ASSERT_TRUE(
        testing::runFFmpeg(testing::patternArguments("320x240", 3, false) + plain.string()));
    // A remuxed copy tagged with a 90° rotation, so its stored frames stay 320 × 240.
    ASSERT_TRUE(testing::remuxWithRotation(plain, turned, 90));

    const QImage frame =
        Thumbnailer::make(QString::fromStdString(plain.string()), FileKind::video, 80);
    // 320 × 240 at side 80 gives 80 × 60. The turned copy must give 60 × 80, as a player shows it.
    EXPECT_EQ(frame.size(), QSize(80, 60));
    const QImage upright =
        Thumbnailer::make(QString::fromStdString(turned.string()), FileKind::video, 80);
    EXPECT_EQ(upright.size(), QSize(60, 80));
}

TEST_F(ThumbnailerTest, ResultsArriveByIdOnTheGuiThreadAndNeverForAForgottenItem) {
    Thumbnailer thumbnailer;
    collect(thumbnailer);
    // A second handler compares the thread of every emission with the application's main thread.
    QObject::connect(&thumbnailer, &Thumbnailer::thumbnailReady, [](const QUuid&, const QImage&) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    });
    std::vector<QUuid> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(QUuid::createUuid());
        const QString file =
            writeHalves(("foto" + std::to_string(i) + ".png").c_str(), 300 + i, 200);
        thumbnailer.request(ids.back(), file, FileKind::image);
    }
    // Forgetting right after the request must drop those two results, whether or not they were
    // already made.
    thumbnailer.forget(ids[3]);
    thumbnailer.forget(ids[7]);
    thumbnailer.waitForDone();
    QCoreApplication::processEvents();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const bool forgotten = i == 3 || i == 7;
        ASSERT_EQ(delivered.count(ids[i]), forgotten ? 0u : 1u);
        if (!forgotten) {
            EXPECT_EQ(delivered[ids[i]].width(), 80) << "no screen: the side for a 2× one";
        }
    }
}

TEST_F(ThumbnailerTest, AResultMadeBeforeItsItemWasForgottenIsDropped) {
    Thumbnailer thumbnailer;
    collect(thumbnailer);
    const QUuid gone = QUuid::createUuid();
    const QUuid kept = QUuid::createUuid();
    thumbnailer.request(gone, writeHalves("via.png", 300, 200), FileKind::image);
    thumbnailer.request(kept, writeHalves("resta.png", 300, 200), FileKind::image);
    // Waiting from another thread finishes the work without delivering anything yet.
    std::thread([&] { thumbnailer.waitForDone(); }).join();
    EXPECT_TRUE(delivered.empty());
    // forget() falls between making and delivery, and it must cancel only the pending delivery for
    // that id.
    thumbnailer.forget(gone);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.count(gone), 0u);
    EXPECT_EQ(delivered.count(kept), 1u);
}

} // namespace
} // namespace vrix
