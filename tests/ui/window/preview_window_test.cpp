// The preview reads a file off the GUI thread; a pipe named like a picture, a PDF or a text is
// shown by its icon, never opened. Photos show the colours of their own profile.
#include "support/pipe_watchdog.h"
#include "support/qimage_colour.h"
#include "ui/window/preview_window.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vrix;

class PreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Three FIFOs are made in a fresh temporary folder, one for each extension the preview treats
    // specially: picture, PDF and text. Loading each one must give neither an image nor text.
    void aPipeIsShownByItsIconWithoutBeingRead() {
        QTemporaryDir folder;
        std::vector<std::filesystem::path> pipes;
        for (const char* name : {"tubo.png", "tubo.pdf", "tubo.txt"}) {
            // The name goes through QFile::encodeName so the std::filesystem path holds the same
            // bytes that decodeName turns back into a QString for load.
            pipes.emplace_back(
                QFile::encodeName(folder.filePath(QLatin1String(name))).toStdString());
            QVERIFY(testing::makePipe(pipes.back()));
        }
        for (const auto& pipe : pipes) {
            // Declared outside the lambda, which assigns it by reference, so the checks after the
            // watchdog see what load returned.
            PreviewWindow::Content content;
            // The watchdog gets every pipe, not only the one being loaded. The pipe's own path is
            // the failure message.
            QVERIFY2(testing::endsWithoutWaitingOn(pipes,
                                                   [&] {
                                                       content = PreviewWindow::load(
                                                           QFile::decodeName(pipe.c_str()),
                                                           QSize(400, 400));
                                                   }),
                     pipe.c_str());
            // A null image and null text together mean the pipe was shown by its icon alone.
            QVERIFY(content.image.isNull());
            QVERIFY(content.text.isNull());
        }
    }

    // Wide-gamut and CMYK photos, and a picture whose name does not say it is one (read by
    // Qt): each looks as a colour-managed viewer shows it, fitted within the bounds.
    void aPhotoShowsTheColoursOfItsOwnProfile() {
        const auto swop = testing::swopCmykProfile();
        QVERIFY2(swop, "ghostscript's CMYK profile is missing");
        // Four stripes of distinct colours. The rgb rows have three channels and the cmyk rows
        // four, matching the profile each case is tagged with.
        const std::vector<std::vector<unsigned char>> rgb = {
            {30, 200, 60}, {20, 160, 120}, {230, 40, 30}, {60, 220, 40}};
        const std::vector<std::vector<unsigned char>> cmyk = {
            {0, 200, 230, 0}, {230, 25, 200, 25}, {255, 150, 0, 0}, {25, 50, 230, 10}};
        const struct {
            const char* name;
            testing::Stored stored;
            std::optional<testing::Profile> profile;
            const char* writtenAs;
        } cases[] = {
            {"adobe.jpg", testing::stripes(400, 300, rgb), testing::adobeRgbProfile(), nullptr},
            {"p3.heic", testing::stripes(400, 300, rgb), testing::displayP3Profile(), nullptr},
            {"cmyk.jpg", testing::stripes(400, 300, cmyk), swop, nullptr},
            {"p3.dati", testing::stripes(400, 300, rgb), testing::displayP3Profile(), "png"},
        };
        QTemporaryDir folder;
        for (const auto& c : cases) {
            const QString name = QString::fromUtf8(c.name);
            std::filesystem::path file(QFile::encodeName(folder.filePath(name)).toStdString());
            // The picture is written under a .png name and then renamed to .dati, so only its
            // content says what it is.
            if (c.writtenAs != nullptr) {
                const auto written = std::filesystem::path(file).replace_extension(c.writtenAs);
                testing::writeTagged(written, c.stored, c.profile);
                std::filesystem::rename(written, file);
            } else {
                testing::writeTagged(file, c.stored, c.profile);
            }
            // The expected mean is computed from the file on disk, independently of the preview.
            const testing::Colour expected = testing::colourManagedMean(file);
            // For the 400x300 source, bounds of 1600x1600 give 400x300, because boundedTo never
            // lets it grow. Bounds of 200x100 give 133x100, because KeepAspectRatio fits 400x300
            // into 200x100 as 100*400/300 = 133 wide.
            for (const QSize& bounds : {QSize(1600, 1600), QSize(200, 100)}) {
                const PreviewWindow::Content content =
                    PreviewWindow::load(folder.filePath(name), bounds);
                QVERIFY2(!content.image.isNull(), c.name);
                QCOMPARE(
                    content.image.size(),
                    QSize(400, 300).scaled(bounds.boundedTo(QSize(400, 300)), Qt::KeepAspectRatio));
                // The preview passes when its mean colour lies within ΔE 2.0 of the colour-managed
                // mean.
                const double difference = testing::deltaE(testing::meanOf(content.image), expected);
                QVERIFY2(difference <= 2.0,
                         qPrintable(name + QStringLiteral(": ΔE ") + QString::number(difference)));
            }
        }
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "preview_window_test.moc"
