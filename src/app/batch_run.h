#pragma once
// One running batch: its jobs, the settings copy they share, the window of jobs in flight,
// and the pool the conversions run on.
#include "app/file_item.h"
#include "app/pool_wait.h"
#include "model/conversion_settings.h"
#include "model/destination.h"

#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <memory>
#include <vector>

namespace vrix {

class AppModel;

struct BatchJob {
    QUuid id;
    QString path;
    FileKind kind = FileKind::unsupported;
    ItemPlan plan = ItemPlan::clean();
};

// What one job ends with, made off the GUI thread.
struct JobOutcome {
    QUuid id;
    FileItemStatus status;
};

// Converts one file with the batch's settings; never throws. Import copies have their outputs
// sent to the downloads folder. A job stopped because the program quits ends waiting, not
// failed, and leaves nothing on disk.
JobOutcome runJob(const BatchJob& job, const ConversionSettings& settings,
                  const QString& downloadsFolder);

// What every job of a batch runs: runJob, or what a test puts in its place (a job that cannot
// hear the stop, say). Set while no batch runs; nullptr puts runJob back.
using JobRunner = JobOutcome (*)(const BatchJob&, const ConversionSettings&, const QString&);
void setJobRunnerForTesting(JobRunner runner);

struct BatchRun {
    BatchRun(AppModel& model, std::vector<BatchJob> jobs, ConversionSettings settings,
             QString downloadsFolder);
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // How many runs exist now: each is destroyed, its pool waited for, by the model's end.
    static int instances();

    void start();       // the ordinary flow: a window of jobs at a time
    void startMerged(); // every job into one PDF
    void cancel() { cancelled = true; }
    // True when every job has ended before the deadline.
    bool waitForJobs(QDeadlineTimer deadline = QDeadlineTimer::Forever) {
        return waitForPool(pool, deadline);
    }

    AppModel& model;
    std::vector<BatchJob> jobs;
    std::shared_ptr<const ConversionSettings> settings;
    QString downloadsFolder;
    std::size_t next = 0;
    int inFlight = 0;
    int window = 1;
    bool cancelled = false;
    QThreadPool pool;

private:
    void scheduleMore();
    void jobEnded(const JobOutcome& outcome);
};

} // namespace vrix
