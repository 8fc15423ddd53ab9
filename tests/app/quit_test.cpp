// Quitting while work runs: the running conversions, the folder walk and the import copies
// end at their next check, queued jobs never start, and nothing partial stays on disk.
#include "app/folder_walk.h"
#include "app/import_folder.h"
#include "app_test_support.h"
#include "engine/media_fixtures.h"
#include "platform/lifetime/stop_signal.h"

#include <QDirIterator>

namespace vrix::testing {
namespace {

using Status = FileItemStatus::Kind;

// Lowers the signal again when the test ends, whatever raised it.
class QuitTest : public ::testing::Test, public ModelFixture {
protected:
    void TearDown() override {
        current.reset();
        clearStopForTesting();
    }

    // Every file below the folder, hidden ones included, but the given sources.
    QStringList filesBesides(const QString& root, const QStringList& sources) const {
        QStringList found;
        QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!sources.contains(path))
                found << QDir(root).relativeFilePath(path);
        }
        return found;
    }
};

// A batch of two long clips, one job at a time: the quit comes while the first one writes.
TEST_F(QuitTest, QuitStopsTheRunningJobAndTheQueuedOneAndLeavesNoOutput) {
    QStringList sources;
    for (const QString& name : {QStringLiteral("primo.mp4"), QStringLiteral("secondo.mp4")}) {
        sources << file(name);
        std::string arguments = patternArguments("320x240", 120.0, true);
        arguments += (QLatin1Char('\'') + sources.back() + QLatin1Char('\'')).toStdString();
        ASSERT_TRUE(runFFmpeg(arguments));
    }
    AppModel& model = makeModel();
    add(sources);
    ConversionSettings settings = model.settings();
    settings.format = OutputFormat::mp4;
    settings.media.codec = VideoCodec::hevc; // the slower encoder: the clip takes its time
    settings.behavior.maxConcurrent = 1;
    settings.output.destination = DestinationMode::sameFolder;
    model.setSettings(settings);

    model.convert();
    // The first output's hidden file is there and growing: the job is mid-clip.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QStringList written = filesBesides(folder.path(), sources);
            return !written.isEmpty() && QFileInfo(folder.filePath(written.first())).size() > 0;
        },
        120000));
    ASSERT_TRUE(model.isZaduravong());
    model.stopForQuit();

    // Generous: the job ends at its next packet, not at the clip's end.
    ASSERT_TRUE(waitUntil([&] { return !model.isZaduravong(); }, 120000));
    EXPECT_EQ(filesBesides(folder.path(), sources), QStringList());
    // Neither clip failed: one was stopped, the other never started.
    for (const FileItem& item : model.items())
        EXPECT_EQ(item.status.kind, Status::waiting) << item.fileName().toStdString();
}

TEST_F(QuitTest, AFolderWalkEndsAtTheQuit) {
    for (int i = 0; i < 20; ++i)
        writeText(QStringLiteral("cartella/sotto %1/nota.txt").arg(i));
    EXPECT_EQ(gatherFiles({file(QStringLiteral("cartella"))}).size(), 20u);
    requestStop();
    EXPECT_THROW(gatherFiles({file(QStringLiteral("cartella"))}), WorkStopped);
}

TEST_F(QuitTest, AnImportCopyStoppedByTheQuitLeavesNothingInTheImportFolder) {
    const QString source = writeText(QStringLiteral("video.mp4"), QByteArray(3 << 20, 'v'));
    const QString imports = importFolderPath();
    const auto entries = [&] {
        return QDir(imports).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList before = entries();
    requestStop();
    EXPECT_THROW(copyToImportFolder(source, std::nullopt, std::nullopt), WorkStopped);
    EXPECT_EQ(entries(), before);
}

} // namespace
} // namespace vrix::testing
