// A named pipe dropped or added beside a photo: it is listed like any file handed in (by its
// name, size 0), never opened by the intake, the thumbnails or the batch, and its conversion
// fails as unreadable while the photo converts. A folder walk and the picked-photo copies leave
// it out.
#include "app/import_folder.h"
#include "app_test_support.h"
#include "support/pipe_watchdog.h"

#include <QMimeData>
#include <QUrl>
#include <atomic>
#include <thread>

namespace vrix::testing {
namespace {

using Status = FileItemStatus::Kind;

class NonRegularFileIntakeTest : public ::testing::Test, public ModelFixture {
protected:
    void TearDown() override {
        // Should anything still wait on a pipe, it is let go, so the model can be destroyed.
        std::atomic<bool> destroyed{false};
        std::thread releaser([&] {
            while (!destroyed) {
                releasePipes(pipes);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        current.reset();
        destroyed = true;
        releaser.join();
    }

    QString pipe(const QString& name) {
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        pipes.emplace_back(QFile::encodeName(path).toStdString());
        EXPECT_TRUE(makePipe(pipes.back()));
        return path;
    }

    QStringList names() const {
        QStringList result;
        for (const FileItem& item : current->items())
            result << item.fileName();
        return result;
    }

    std::vector<std::filesystem::path> pipes;
};

TEST_F(NonRegularFileIntakeTest, APipeBesideAPhotoIsListedAndFailsUnreadableWhileThePhotoConverts) {
    AppModel& model = makeModel();
    const QString photo = writeImage(QStringLiteral("foto.png"));
    const QString named = pipe(QStringLiteral("tubo.jpg"));
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(named)});
    ASSERT_TRUE(model.handleDrop(drop));
    ASSERT_TRUE(waitUntil([&] { return !model.isIntakeRunning(); }));
    ASSERT_EQ(names(), (QStringList{QStringLiteral("foto.png"), QStringLiteral("tubo.jpg")}));
    EXPECT_EQ(model.items()[1].kind, FileKind::image); // by its name
    EXPECT_EQ(model.items()[1].size, 0);

    ConversionSettings settings = model.settings();
    settings.format = OutputFormat::jpeg;
    settings.output.destination = DestinationMode::sameFolder;
    settings.behavior.playSound = false;
    model.setSettings(settings);
    model.convert();
    ASSERT_TRUE(waitUntil([&] { return !model.isZaduravong(); }, 60000))
        << "the batch waits on the pipe";
    EXPECT_EQ(model.items()[0].status.kind, Status::done);
    ASSERT_EQ(model.items()[1].status.kind, Status::failed);
    EXPECT_EQ(model.items()[1].status.text, QStringLiteral("Impossibile leggere il file"));
    ASSERT_TRUE(model.lastSummary());
    EXPECT_TRUE(model.lastSummary()->startsWith(QStringLiteral("1 file zaduravoto · 1 errore")));
}

TEST_F(NonRegularFileIntakeTest, FolderWalksAndPickedPhotosLeaveAPipeOut) {
    AppModel& model = makeModel();
    writeImage(QStringLiteral("cartella/foto.png"));
    pipe(QStringLiteral("cartella/tubo.jpg"));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("cartella/tubo.jpg")),
                            file(QStringLiteral("cartella/collegamento.png"))));
    add({file(QStringLiteral("cartella"))});
    EXPECT_EQ(names(), QStringList{QStringLiteral("foto.png")});

    model.importPhotos(
        {pipe(QStringLiteral("scelte/tubo.png")), writeImage(QStringLiteral("scelte/scelta.png"))});
    ASSERT_TRUE(waitUntil([&] { return !model.isIntakeRunning(); }, 60000))
        << "the copy waits on the pipe";
    ASSERT_EQ(names(), (QStringList{QStringLiteral("foto.png"), QStringLiteral("scelta.png")}));
    EXPECT_TRUE(isPhotoImport(model.items()[1].path));
    EXPECT_EQ(model.notice(), QStringLiteral("Alcune foto non si sono potute importare."));
}

} // namespace
} // namespace vrix::testing
