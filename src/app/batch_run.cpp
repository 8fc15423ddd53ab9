/*
 * Runs a batch's conversions on a private thread pool and hands each result back to the model on
 * the model's thread. start() keeps at most window jobs in flight, scheduling more each time an
 * outcome arrives through jobEnded, until the jobs run out or the run is cancelled. startMerged()
 * instead merges every job into one PDF as a single task. Both paths call model.finishBatch() when
 * inFlight reaches zero. Tasks capture the shared settings pointer, so workers read one unchanging
 * copy.
 */
#include "app/batch_run.h"

#include "app/access_message.h"
#include "app/app_model.h"
#include "app/cross_thread.h"
#include "app/folder_access.h"
#include "app/import_folder.h"
#include "engine/clean_copy.h"
#include "engine/conversion_error.h"
#include "engine/convert_file.h"
#include "engine/merge_pdf.h"
#include "engine/output_paths.h"
#include "localization/lingua.h"
#include "platform/lifetime/stop_signal.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>

namespace vrix {
namespace {

// Backs instances(). A plain int is enough because only the GUI thread changes it.
int runsAlive = 0; // made and destroyed on the GUI thread only

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The name a message quotes, so the list can show it verbatim in any language.
QString quotedName(const ConversionError& error) {
    // For noAccess errors the payload itself is the name.
    if (error.kind() == ConversionError::Kind::noAccess)
        return fromStd(error.payload());
    if (error.kind() == ConversionError::Kind::skipped) {
        const QString message = fromStd(error.payload());
        // For a skipped error, the name is the text between the first opening curly quote and the
        // next closing one. For example, a payload of Skipped “a.png” gives a.png; if either quote
        // is missing, the name is empty.
        const qsizetype open = message.indexOf(QChar(0x201C));
        const qsizetype close = message.indexOf(QChar(0x201D), open + 1);
        if (open >= 0 && close > open)
            return message.mid(open + 1, close - open - 1);
    }
    return {};
}

FileItemStatus statusForError(const ConversionError& error) {
    // A skipped error shows its payload as the message. Any other error gets jobErrorMessage's
    // text, which depends on sandboxing.
    if (error.kind() == ConversionError::Kind::skipped)
        return FileItemStatus::skipped(fromStd(error.payload()), quotedName(error));
    return FileItemStatus::failed(jobErrorMessage(error, FolderAccess::isSandboxed()),
                                  quotedName(error));
}

qint64 totalFileSize(const QList<QString>& paths) {
    qint64 total = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Paths that are not files add nothing to the total.
        if (info.isFile())
            total += info.size();
    }
    return total;
}

QList<QString> toPaths(const std::vector<std::filesystem::path>& locations) {
    QList<QString> paths;
    for (const auto& location : locations)
        paths.append(QString::fromStdString(location.string()));
    return paths;
}

// Read on the GUI thread when each job is scheduled. A runner set mid-batch therefore affects only
// the jobs scheduled after it.
std::atomic<JobRunner> testJobRunner{nullptr};

JobRunner jobRunner() {
    const JobRunner runner = testJobRunner.load();
    return runner != nullptr ? runner : &runJob;
}

ConversionSettings redirectedToDownloads(ConversionSettings settings, const QString& downloads) {
    settings.output.destination = DestinationMode::custom;
    settings.output.customFolderPath = downloads.toStdString();
    return settings;
}

} // namespace

JobOutcome runJob(const BatchJob& job, const ConversionSettings& batchSettings,
                  const QString& downloadsFolder) {
    ConversionSettings settings = batchSettings;
    // Photo imports always write to downloads, whatever destination the batch chose.
    if (isPhotoImport(job.path))
        settings = redirectedToDownloads(std::move(settings), downloadsFolder);
    const std::filesystem::path source(job.path.toStdString());
    try {
        QList<QString> outputs;
        switch (job.plan.kind) {
        case ItemPlan::Kind::convert:
            outputs = toPaths(convertFile(source, job.kind, job.plan.format, settings));
            break;
        case ItemPlan::Kind::unavailable:
            // Goes through the ConversionError catch below, so the item ends failed with the
            // plan's reason.
            throw ConversionError::incompatible(job.plan.reason);
        case ItemPlan::Kind::clean:
            outputs = toPaths({cleanCopy(source, outputFolder(source, settings.output))});
            break;
        }
        return {job.id, FileItemStatus::done(outputs, totalFileSize(outputs))};
    } catch (const WorkStopped&) {
        // The program is quitting: the file did not fail, it was not converted.
        return {job.id, FileItemStatus::waiting()};
    } catch (const ConversionError& error) {
        return {job.id, statusForError(error)};
    } catch (const std::exception& error) {
        return {job.id, FileItemStatus::failed(QString::fromLocal8Bit(error.what()))};
    } catch (...) {
        // An exception of any other type is reported as a cannotWrite error.
        return {job.id, statusForError(ConversionError::cannotWrite())};
    }
}

void setJobRunnerForTesting(JobRunner runner) {
    testJobRunner.store(runner);
}

BatchRun::BatchRun(AppModel& model_, std::vector<BatchJob> jobs_, ConversionSettings settings_,
                   QString downloadsFolder_)
    : model(model_), jobs(std::move(jobs_)),
      settings(std::make_shared<const ConversionSettings>(std::move(settings_))),
      downloadsFolder(std::move(downloadsFolder_)) {
    // A maxConcurrent below 1 still gives one job at a time, and the pool's thread count matches
    // the window.
    window = std::max(settings->behavior.maxConcurrent, 1);
    pool.setMaxThreadCount(window);
    ++runsAlive;
}

BatchRun::~BatchRun() {
    // Blocks until every task on the pool has returned before the count drops.
    pool.waitForDone();
    --runsAlive;
}

int BatchRun::instances() {
    return runsAlive;
}

void BatchRun::start() {
    scheduleMore();
    // When no job was scheduled (no jobs, or already cancelled), the batch finishes at once.
    if (inFlight == 0)
        model.finishBatch();
}

void BatchRun::scheduleMore() {
    // next only moves forward, so each job is scheduled at most once. After a cancel the loop adds
    // nothing, and unscheduled jobs keep their status.
    while (!cancelled && inFlight < window && next < jobs.size()) {
        const BatchJob& job = jobs[next++];
        model.setStatus(FileItemStatus::zaduravong(), job.id);
        ++inFlight;
        startIn(pool,
                [this, job, settings = settings, downloads = downloadsFolder, run = jobRunner()] {
                    JobOutcome outcome = run(job, *settings, downloads);
                    callOn(&model, [this, outcome = std::move(outcome)] { jobEnded(outcome); });
                });
    }
}

void BatchRun::jobEnded(const JobOutcome& outcome) {
    // The count drops before scheduleMore, so the freed slot is refilled at once. finishBatch runs
    // only when nothing was refilled.
    --inFlight;
    model.applyResult(outcome.id, outcome.status);
    scheduleMore();
    if (inFlight == 0)
        model.finishBatch();
}

void BatchRun::startMerged() {
    ConversionSettings mergeSettings = *settings;
    // With a non-custom destination, a single photo import in the list sends the whole merged PDF
    // to downloads.
    if (mergeSettings.output.destination != DestinationMode::custom &&
        std::any_of(jobs.begin(), jobs.end(),
                    [](const BatchJob& job) { return isPhotoImport(job.path); }))
        mergeSettings = redirectedToDownloads(std::move(mergeSettings), downloadsFolder);
    // Replaced before the task captures it, so the merge reads the redirected copy.
    settings = std::make_shared<const ConversionSettings>(mergeSettings);
    for (const BatchJob& job : jobs)
        model.setStatus(FileItemStatus::zaduravong(), job.id);
    std::vector<MergeSource> files;
    for (const BatchJob& job : jobs)
        files.push_back({std::filesystem::path(job.path.toStdString()), job.kind});
    // The whole merge counts as one task in flight.
    inFlight = 1;
    startIn(pool, [this, files = std::move(files), settings = settings] {
        FileItemStatus outcome = FileItemStatus::waiting();
        try {
            outcome = FileItemStatus::merged(
                QString::fromStdString(mergeIntoPDF(files, *settings).string()));
        } catch (const WorkStopped&) {
            outcome = FileItemStatus::waiting(); // quitting: nothing was merged
        } catch (const ConversionError& error) {
            // Every item of a merge ends failed with the one message, a taken name included.
            outcome = FileItemStatus::failed(jobErrorMessage(error, FolderAccess::isSandboxed()),
                                             quotedName(error));
        } catch (const std::exception& error) {
            outcome = FileItemStatus::failed(QString::fromLocal8Bit(error.what()));
        }
        callOn(&model, [this, outcome] {
            inFlight = 0;
            // All jobs end together, so the completed count jumps straight to the total.
            model.completedCount_ = model.totalCount_;
            for (const BatchJob& job : jobs)
                model.setStatus(outcome, job.id);
            emit model.batchChanged();
            model.finishBatch();
        });
    });
}

} // namespace vrix
