/*
 * Tests of batch conversion through AppModel. Each test builds a model over the fixture's
 * temporary store, adds files, waits for intake, chooses a format or settings, and calls convert.
 * Most tests then wait until isZaduravong is false and check the rows' statuses, the counts, the
 * summary text and what the recording desktop services received: sounds, badge, reveals and
 * attention requests. Some tests look at the model right after convert returns, before any event
 * is processed, to see which jobs the call started by itself. Others track BatchRun::instances()
 * or switch the sandbox with SandboxScope to see which access panels open.
 */
#include "app/batch_run.h"
#include "app/byte_count.h"
#include "app_test_support.h"
#include "localization/lingua.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <string_view>
#include <unistd.h>

namespace vrix::testing {
namespace {

using Status = FileItemStatus::Kind;

// Joins the gtest fixture with ModelFixture, so every test gets fresh temporary folders, a new
// store, recording desktop services and a scripted panel whose empty answer cancels.
class BatchTest : public ::testing::Test, public ModelFixture {
protected:
    // Status kinds of the current model's rows, in list order, so whole-list expectations can be
    // compared in one step.
    std::vector<Status> statuses() const {
        std::vector<Status> result;
        for (const FileItem& item : current->items())
            result.push_back(item.status.kind);
        return result;
    }
    // Number of rows in the given state, counted over a fresh snapshot from statuses().
    int count(Status status) const {
        const auto all = statuses();
        return static_cast<int>(std::count(all.begin(), all.end(), status));
    }
};

// Each row must end with exactly one output, and the size it reports must match the file on disk.
// No badge stays once the batch is over.
TEST_F(BatchTest, ConvertsWaitingFilesAndSummarisesTheBatch) {
    AppModel& model = makeModel();
    add({writeImage(QStringLiteral("a.png"), 300, 200),
         writeImage(QStringLiteral("b.png"), 300, 200)});
    model.selectFormat(OutputFormat::jpeg);
    convertAndWait();
    ASSERT_EQ(statuses(), (std::vector{Status::done, Status::done}));
    for (const FileItem& item : model.items()) {
        ASSERT_EQ(item.status.outputs.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(item.status.outputs[0]));
        EXPECT_EQ(item.status.outputSize, QFileInfo(item.status.outputs[0]).size());
    }
    EXPECT_EQ(model.completedCount(), 2);
    EXPECT_EQ(model.totalCount(), 2);
    EXPECT_EQ(model.progress(), 1.0);
    ASSERT_TRUE(model.lastSummary());
    // Only the start is checked, so whatever follows the count does not matter, such as the
    // saved-bytes part seen in the skip test.
    EXPECT_TRUE(model.lastSummary()->startsWith(QStringLiteral("2 file zaduravoti")));
    EXPECT_EQ(desktop.sounds, std::vector{SystemSound::complete});
    EXPECT_EQ(desktop.badge(), std::nullopt);
    EXPECT_TRUE(desktop.reveals.empty()); // revealing is off by default
    EXPECT_EQ(desktop.attentionRequests, 0);
}

// Text files named .png pass intake but fail to convert. Each failure is counted in the summary,
// and the warning sound plays instead of the completion sound.
TEST_F(BatchTest, FailuresAreCountedAndSoundTheWarning) {
    AppModel& model = makeModel();
    // Named as images, holding no image.
    add({writeText(QStringLiteral("a.png"), "rotto"), writeText(QStringLiteral("b.png"), "rotto"),
         writeText(QStringLiteral("c.png"), "rotto")});
    model.selectFormat(OutputFormat::jpeg);
    // With the desktop marked inactive, the end of the batch is expected to ask for attention
    // exactly once.
    desktop.active = false;
    convertAndWait();
    EXPECT_EQ(statuses(), (std::vector{Status::failed, Status::failed, Status::failed}));
    EXPECT_EQ(model.lastSummary(), QStringLiteral("0 file zaduravoti · 3 errori"));
    EXPECT_EQ(desktop.sounds, std::vector{SystemSound::warning});
    EXPECT_EQ(desktop.attentionRequests, 1);
}

// piccola.jpg is written after intake, so the JPEG output name for piccola.png is taken. Under
// ConflictPolicy::skip that row is skipped, not failed, and its nameInText names the taken file.
TEST_F(BatchTest, ASkippedFileIsNoErrorAndSavedBytesAreReported) {
    AppModel& model = makeModel();
    const QString big = writeImage(QStringLiteral("grande.bmp"), 400, 300);
    add({big, writeImage(QStringLiteral("piccola.png"))});
    writeText(QStringLiteral("piccola.jpg"), "occupato");
    ConversionSettings settings = model.settings();
    settings.format = OutputFormat::jpeg;
    settings.output.conflict = ConflictPolicy::skip;
    settings.behavior.revealInFinder = true;
    model.setSettings(settings);
    convertAndWait();
    ASSERT_EQ(statuses(), (std::vector{Status::done, Status::skipped}));
    EXPECT_EQ(model.items()[1].status.nameInText, QStringLiteral("piccola.jpg"));
    // Saved bytes are the bitmap source's size minus its JPEG output's size. Only the row that was
    // done contributes, so the summary ends with formatByteCount of exactly this value.
    const qint64 saved = model.items()[0].size - model.items()[0].status.outputSize;
    ASSERT_GT(saved, 0);
    EXPECT_EQ(model.lastSummary(), QStringLiteral("1 file zaduravoto · 1 saltato · risparmiati ") +
                                       formatByteCount(saved));
    // A skip is no error, so the completion sound plays and not the warning.
    EXPECT_EQ(desktop.sounds, std::vector{SystemSound::complete});
    // With revealInFinder on, a single reveal shows only the outputs of the done row. The skipped
    // row adds nothing.
    ASSERT_EQ(desktop.reveals.size(), 1u);
    EXPECT_EQ(desktop.reveals[0], model.items()[0].status.outputs);
}

// Ten files under a window of 4. Right after convert, 4 jobs are running and the badge shows all
// 10. Stopping lets those 4 finish and leaves the other 6 waiting.
TEST_F(BatchTest, StoppingRightAfterTheStartLetsTheStartedJobsFinish) {
    AppModel& model = makeModel();
    QStringList paths;
    for (int i = 0; i < 10; ++i)
        paths << writeImage(QStringLiteral("f%1.png").arg(i), 200, 200);
    add(paths);
    ConversionSettings settings = model.settings();
    settings.format = OutputFormat::jpeg;
    settings.behavior.maxConcurrent = 4;
    model.setSettings(settings);
    model.convert();
    // Checked before any event is processed, so this counts only the jobs convert started itself.
    EXPECT_EQ(count(Status::zaduravong), 4);
    EXPECT_EQ(desktop.badge(), 10);
    model.stop();
    ASSERT_TRUE(waitUntil([&] { return !model.isZaduravong(); }));
    EXPECT_EQ(count(Status::done), 4);
    EXPECT_EQ(count(Status::waiting), 6);
    EXPECT_EQ(model.completedCount(), 4);
    EXPECT_EQ(model.totalCount(), 10);
    ASSERT_TRUE(model.lastSummary());
    // A stopped batch still gets a summary, marked as interrupted at its end.
    EXPECT_TRUE(model.lastSummary()->endsWith(QStringLiteral(" · interrotto")));
    EXPECT_EQ(desktop.badge(), std::nullopt);
}

// 20 files, more than the largest expected window of 16, so the clamp bounds the number started
// and not the length of the list. A stored 0 or -3 starts 1 job and 40 starts 16, yet the setting
// keeps the value as stored.
TEST_F(BatchTest, TheWindowIsClampedButTheStoredValueStays) {
    struct Case {
        int stored;
        int started;
    };
    for (const Case& c : std::vector<Case>{{0, 1}, {-3, 1}, {40, 16}}) {
        AppModel& model = makeModel();
        QStringList paths;
        for (int i = 0; i < 20; ++i)
            paths << writeImage(QStringLiteral("w%1_%2.png").arg(c.stored).arg(i), 32, 32);
        add(paths);
        ConversionSettings settings = model.settings();
        settings.format = OutputFormat::png;
        settings.output.conflict = ConflictPolicy::rename;
        settings.behavior.maxConcurrent = c.stored;
        model.setSettings(settings);
        model.convert();
        EXPECT_EQ(count(Status::zaduravong), c.started) << c.stored;
        model.stop();
        ASSERT_TRUE(waitUntil([&] { return !model.isZaduravong(); }));
        EXPECT_EQ(model.settings().behavior.maxConcurrent, c.stored);
    }
}

// A .bin file leaves nothing pending for convert. No batch starts, the total stays 0, and no
// summary or sound appears.
TEST_F(BatchTest, NothingPendingStartsNothing) {
    AppModel& model = makeModel();
    add({writeText(QStringLiteral("a.bin"))});
    model.selectFormat(OutputFormat::jpeg);
    model.convert();
    EXPECT_FALSE(model.isZaduravong());
    EXPECT_EQ(model.totalCount(), 0);
    EXPECT_FALSE(model.lastSummary());
    EXPECT_TRUE(desktop.sounds.empty());
}

// While a batch runs, removing, clearing, removing completed and resetting to waiting are all
// ignored. Both rows stay zaduravong and both end done.
TEST_F(BatchTest, ListChangesWaitForTheBatchToEnd) {
    AppModel& model = makeModel();
    add({writeImage(QStringLiteral("a.png"), 400, 400), writeImage(QStringLiteral("b.png"))});
    model.selectFormat(OutputFormat::jpeg);
    model.convert();
    ASSERT_TRUE(model.isZaduravong());
    model.remove({model.items()[0].id});
    model.clearList();
    model.removeCompleted();
    model.resetToWaiting({model.items()[0].id});
    EXPECT_EQ(statuses(), (std::vector{Status::zaduravong, Status::zaduravong}));
    ASSERT_TRUE(waitUntil([&] { return !model.isZaduravong(); }));
    EXPECT_EQ(statuses(), (std::vector{Status::done, Status::done}));
}

// A running batch is never disturbed, and what the user changed during it resets nothing
// afterwards: the rows keep their results and the summary tells the batch. The next change of
// the format, the size limit or the destination, made with no batch running, resets as always.
TEST_F(BatchTest, ChangesMadeDuringABatchResetNothingAfterIt) {
    // A label for SCOPED_TRACE paired with a change made to the model while the batch runs.
    struct Case {
        const char* name;
        std::function<void(AppModel&)> change;
    };
    // A preset whose format, png, differs from the jpeg the batch runs under.
    Preset pngPreset;
    pngPreset.id = "prova";
    pngPreset.name = "Prova";
    pngPreset.format = OutputFormat::png;
    const Case cases[] = {
        {"a preset with another format", [&](AppModel& m) { m.applyPreset(pngPreset); }},
        {"the size limit", [](AppModel& m) { m.setMaxKB(300); }},
        {"a destination", [](AppModel& m) { m.applyDestination(Destination::email); }},
        {"the destination taken away",
         [](AppModel& m) { m.selectFormat(OutputFormat::jpeg); }}, // the batch ran under one
        {"the quality only",
         [](AppModel& m) {
             ConversionSettings settings = m.settings();
             settings.image.quality = 0.3;
             m.setSettings(settings);
         }},
        {"a format chosen and chosen back",
         [](AppModel& m) {
             m.selectFormat(OutputFormat::png);
             m.selectFormat(OutputFormat::jpeg);
         }},
    };
    // Each case gets a fresh model, and its images go in a subfolder named after the case, so
    // outputs of earlier cases never collide.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppModel& model = makeModel();
        add({writeImage(QStringLiteral("%1/a.png").arg(c.name), 300, 200),
             writeImage(QStringLiteral("%1/b.png").arg(c.name), 300, 200)});
        // That case needs a destination in force during the batch, so its change has one to take
        // away. The other cases just pick jpeg.
        if (std::string_view(c.name) == "the destination taken away")
            model.applyDestination(Destination::whatsapp);
        else
            model.selectFormat(OutputFormat::jpeg);
        model.convert();
        // The change must land while the batch is still running, or the case would test the
        // ordinary reset instead.
        ASSERT_TRUE(model.isZaduravong());
        c.change(model);
        ASSERT_TRUE(waitUntil([&] { return !model.isZaduravong(); }));

        EXPECT_EQ(statuses(), std::vector<Status>(2, Status::done));
        for (const FileItem& item : model.items()) {
            ASSERT_EQ(item.status.outputs.size(), 1);
            EXPECT_TRUE(QFileInfo::exists(item.status.outputs[0]));
            EXPECT_GT(item.status.outputSize, 0);
        }
        EXPECT_FALSE(model.hasPendingItems());
        EXPECT_TRUE(
            model.lastSummary().value_or(QString()).startsWith(QStringLiteral("2 file zaduravoti")))
            << "the summary tells what the batch did";

        // Now no batch runs: a change of the size limit resets as it always did.
        model.setMaxKB(model.settings().image.maxKB + 7);
        // Adding 7 to the current limit makes it differ from the value in force. Both rows go back
        // to waiting, and the old summary is dropped.
        EXPECT_EQ(statuses(), std::vector<Status>(2, Status::waiting));
        EXPECT_TRUE(model.hasPendingItems());
        EXPECT_FALSE(model.lastSummary());
    }
}

// The run that called the finish is destroyed later; when the quit ends the event loop in the
// same turn, it goes with the model, its pool waited for.
TEST_F(BatchTest, AFinishedRunGoesWithTheModelWhenTheLoopEndsAtOnce) {
    // Counts BatchRun objects before and after, once for a plain format and once for a merged PDF.
    const int before = BatchRun::instances();
    for (const OutputFormat format : {OutputFormat::jpeg, OutputFormat::pdfMerged}) {
        SCOPED_TRACE(rawValue(format));
        AppModel& model = makeModel();
        // The format's number is part of the name, so the two passes write different files.
        add({writeImage(QStringLiteral("%1.png").arg(int(format)))});
        model.selectFormat(format);
        QEventLoop loop;
        // The loop quits on batchFinished, and the timer exits with 1 after 30 s. exec therefore
        // returns 0 only if the batch really finished.
        QObject::connect(&model, &AppModel::batchFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
        model.convert();
        ASSERT_TRUE(model.isZaduravong());
        // Exactly one run object exists while the batch is running.
        EXPECT_EQ(BatchRun::instances(), before + 1);
        ASSERT_EQ(loop.exec(), 0) << "the batch did not end";
        EXPECT_FALSE(model.isZaduravong());
        // Destroying the model right after the loop ended, with no further turn of the loop, must
        // also destroy the finished run.
        current.reset();
        EXPECT_EQ(BatchRun::instances(), before);
    }
}

// With the loop running on, the finished run does not wait for the model's end.
TEST_F(BatchTest, AFinishedRunGoesAtTheNextTurnOfTheLoop) {
    // waitUntil keeps processing events, so the finished run's delayed destruction can happen
    // while the model still lives.
    const int before = BatchRun::instances();
    AppModel& model = makeModel();
    add({writeImage(QStringLiteral("a.png"))});
    model.selectFormat(OutputFormat::jpeg);
    convertAndWait();
    EXPECT_TRUE(waitUntil([&] { return BatchRun::instances() == before; }));
}

// In a sandbox, two files bound for the same missing custom folder raise one access panel, not
// two. The scripted panel cancels, so both rows fail.
TEST_F(BatchTest, OneAccessPanelPerUnwritableFolder) {
    const SandboxScope sandbox(true);
    AppModel& model = makeModel();
    add({writeImage(QStringLiteral("a.png")), writeImage(QStringLiteral("b.png"))});
    ConversionSettings settings = model.settings();
    settings.format = OutputFormat::jpeg;
    settings.output.destination = DestinationMode::custom;
    settings.output.customFolderPath = "/nonexistent-vrix-folder/uscita";
    model.setSettings(settings);
    convertAndWait();
    ASSERT_EQ(panel.requests.size(), 1u);
    EXPECT_EQ(panel.requests[0].title, QStringLiteral("Accesso alla cartella"));
    EXPECT_EQ(statuses(), (std::vector{Status::failed, Status::failed}));
}

// Five photos, each in a folder of its own whose output folder cannot be written: in a
// sandbox one access panel per folder, outside one none, and the error says what helps there.
TEST_F(BatchTest, OutsideASandboxNoAccessPanelOpensAndTheErrorNamesThePermissions) {
    // Outside-sandbox cases cannot be made inside a Flatpak, so the whole test is skipped there.
    if (!SandboxScope::canLeave())
        GTEST_SKIP() << "the tests run in a Flatpak";
    struct Case {
        const char* name;
        DestinationMode mode;
        bool readOnlyFolders; // else the output subfolder lies in a folder that is missing
    };
    // "sola lettura" writes next to the sources, whose folders are made read-only. "manca" writes
    // to the subfolder "manca/uscita".
    const Case cases[] = {{"sola lettura", DestinationMode::sameFolder, true},
                          {"manca", DestinationMode::subfolder, false}};
    for (const bool sandboxed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sandboxed ? " in a sandbox" : " outside"));
            if (c.readOnlyFolders && ::geteuid() == 0)
                continue; // root writes into any folder
            const SandboxScope sandbox(sandboxed);
            // The panel belongs to the fixture and outlives each model, so requests from the
            // previous pass are dropped here.
            panel.requests.clear();
            AppModel& model = makeModel();
            QStringList folders;
            QStringList paths;
            for (int i = 0; i < 5; ++i) {
                // The case name and the sandbox flag are part of each path, so every pass writes
                // into its own five folders.
                folders << file(
                    QStringLiteral("%1 %2/cartella %3").arg(c.name).arg(sandboxed).arg(i));
                paths << writeImage(
                    QStringLiteral("%1 %2/cartella %3/foto.png").arg(c.name).arg(sandboxed).arg(i));
            }
            add(paths);
            ConversionSettings settings = model.settings();
            settings.format = OutputFormat::jpeg;
            settings.output.destination = c.mode;
            settings.output.subfolderName = "manca/uscita";
            model.setSettings(settings);
            // The folders lose write permission only after the images have been written into them.
            for (const QString& each : std::as_const(folders))
                if (c.readOnlyFolders)
                    QFile::setPermissions(each, QFile::ReadOwner | QFile::ExeOwner);
            convertAndWait();
            // Write permission is restored so the temporary folder can be removed at the end.
            for (const QString& each : std::as_const(folders))
                QFile::setPermissions(each, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

            // A sandbox raises one panel for each of the five folders. Outside, none opens.
            EXPECT_EQ(panel.requests.size(), sandboxed ? 5u : 0u);
            ASSERT_EQ(statuses(), std::vector<Status>(5, Status::failed));
            for (int i = 0; i < 5; ++i) {
                // The read-only case names the source folder and the missing case names "uscita".
                // The help text depends only on whether a sandbox is in force.
                const QString name = c.readOnlyFolders ? QStringLiteral("cartella %1").arg(i)
                                                       : QStringLiteral("uscita");
                const QString help = sandboxed ? QStringLiteral("consentilo da Impostazioni → "
                                                                "Cartelle")
                                               : QStringLiteral("controlla i permessi della "
                                                                "cartella");
                const FileItemStatus& status = model.items()[static_cast<std::size_t>(i)].status;
                EXPECT_EQ(status.text, QStringLiteral("Nessun permesso per salvare in «") + name +
                                           QStringLiteral("»: ") + help);
                EXPECT_EQ(status.nameInText, name);
            }
        }
    }
}

// The clean destination with subfolder mode puts outputs in a Zaduravoti folder beside the
// sources. The format change afterwards, with no batch running, resets both rows to waiting.
TEST_F(BatchTest, CleanCopiesAndMergedPDFs) {
    AppModel& model = makeModel();
    add({writeImage(QStringLiteral("a.png")), writeImage(QStringLiteral("b.png"))});
    model.applyDestination(Destination::clean);
    ConversionSettings settings = model.settings();
    settings.output.destination = DestinationMode::subfolder;
    model.setSettings(settings);
    convertAndWait();
    ASSERT_EQ(statuses(), (std::vector{Status::done, Status::done}));
    EXPECT_EQ(QFileInfo(model.items()[0].status.outputs[0]).absolutePath(),
              file(QStringLiteral("Zaduravoti")));

    model.selectFormat(OutputFormat::pdfMerged);
    ASSERT_EQ(statuses(), (std::vector{Status::waiting, Status::waiting}));
    settings = model.settings();
    settings.behavior.revealInFinder = true;
    model.setSettings(settings);
    convertAndWait();
    // A merged PDF marks both rows merged and gives them the same single output. The summary then
    // has no saved-bytes part, and the reveal shows only that file.
    ASSERT_EQ(statuses(), (std::vector{Status::merged, Status::merged}));
    const QString merged = model.items()[0].status.outputs[0];
    EXPECT_EQ(model.items()[1].status.outputs[0], merged);
    EXPECT_TRUE(QFileInfo::exists(merged));
    EXPECT_EQ(model.lastSummary(), QStringLiteral("2 file zaduravoti"));
    ASSERT_EQ(desktop.reveals.size(), 1u);
    EXPECT_EQ(desktop.reveals[0], QList<QString>{merged});
}

// The source is deleted after intake. Only its row fails, and the other still converts.
TEST_F(BatchTest, AFileRemovedBeforeTheBatchFailsAloneAndRevealShowsItsSource) {
    AppModel& model = makeModel();
    const QString gone = writeImage(QStringLiteral("sparira.png"));
    add({gone, writeImage(QStringLiteral("resta.png"))});
    QFile::remove(gone);
    model.selectFormat(OutputFormat::jpeg);
    convertAndWait();
    EXPECT_EQ(statuses(), (std::vector{Status::failed, Status::done}));
    // Revealing both rows shows them in one call: the failed row by its source path, the done row
    // by its output, in the order given.
    model.revealOutputs({model.items()[0].id, model.items()[1].id});
    ASSERT_EQ(desktop.reveals.size(), 1u);
    EXPECT_EQ(desktop.reveals[0], (QList<QString>{gone, model.items()[1].status.outputs[0]}));
}

} // namespace
} // namespace vrix::testing
