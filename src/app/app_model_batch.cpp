// Starting, running, stopping and finishing a batch.
#include "app/app_model.h"
#include "app/batch_run.h"
#include "app/byte_count.h"
#include "app/desktop_services.h"
#include "app/folder_access.h"
#include "app/folder_walk.h"
#include "engine/output_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <limits>

namespace vrix {
namespace {

// Returns the singular text as given for a count of exactly one, and otherwise the number followed
// by the plural suffix. For example, countText(3, "1 errore", " errori") gives "3 errori", and a
// count of 0 also takes the plural form.
QString countText(int count, const char* one, const char* many) {
    return count == 1 ? QString::fromUtf8(one) : QString::number(count) + QString::fromUtf8(many);
}

// True when the file is larger than the limit; a limit too large to count in bytes is never
// passed.
bool isOverLimit(qint64 bytes, qint64 maxKB) {
    // Above this bound maxKB * 1024 would overflow qint64, so such a limit is treated as never
    // exceeded rather than multiplied.
    if (maxKB > std::numeric_limits<qint64>::max() / 1024)
        return false;
    // For example, maxKB 500 gives 512000 bytes: a 512001-byte file is over the limit and a
    // 512000-byte one is not.
    return bytes > maxKB * 1024;
}

} // namespace

// sign is +1 to add an item to the tallies and -1 to take it out. Only waiting items count, split
// by whether plan() marks them unavailable. A -1 call must see the same status and plan as the
// matching +1 call for the counts to balance.
void AppModel::countItem(const FileItem& item, int sign) {
    if (item.status.kind != FileItemStatus::Kind::waiting)
        return;
    if (plan(item).kind == ItemPlan::Kind::unavailable)
        unavailableCount_ += sign;
    else
        pendingCount_ += sign;
}

// Rebuilds both tallies from zero over every item instead of adjusting them one item at a time.
void AppModel::recount() {
    pendingCount_ = 0;
    unavailableCount_ = 0;
    for (const FileItem& each : items_)
        countItem(each, +1);
}

bool AppModel::isStopping() const {
    // A cancelled run still counts as stopping until finishBatch moves batch_ out.
    return batch_ && batch_->cancelled;
}

void AppModel::convert() {
    // Does nothing while isZaduravong_ is set or when no item is pending.
    if (isZaduravong_)
        return;
    const std::vector<FileItem> pending = pendingItems();
    if (pending.empty())
        return;

    // The batch works on its own copy, so changes to settings_ during the run never reach its
    // jobs.
    ConversionSettings copy = settings_;
    copy.behavior.maxConcurrent = std::min(copy.behavior.maxConcurrent, maxConcurrentLimit);

    std::vector<BatchJob> jobs;
    jobs.reserve(pending.size());
    for (const FileItem& each : pending)
        jobs.push_back({each.id, each.path, each.kind, plan(each)});

    std::vector<QString> sources;
    for (const BatchJob& job : jobs)
        sources.push_back(job.path);
    // Access to every output folder is requested before any job starts.
    ensureOutputFolderAccess(sources, copy.output);

    PathReservations::shared().clear();

    // Read before copy is moved into the run. A merged PDF is made only when destination_ is
    // unset.
    const bool merged = !destination_ && copy.format == OutputFormat::pdfMerged;
    batch_ = std::make_unique<BatchRun>(
        *this, std::move(jobs), std::move(copy),
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // The counters are reset before the badge update, so a batch of 5 jobs first shows 5.
    setLastSummary(std::nullopt);
    isZaduravong_ = true;
    completedCount_ = 0;
    totalCount_ = static_cast<int>(batch_->jobs.size());
    emit batchChanged();
    updateBadge();
    // Every field above must be set first, because the run calls back into the model through
    // setStatus, applyResult and finishBatch.
    if (merged)
        batch_->startMerged();
    else
        batch_->start();
}

void AppModel::stop() {
    // Only marks the run cancelled. Jobs already in flight still report through applyResult, no
    // new job is scheduled, and finishBatch runs when the last one ends.
    if (batch_) {
        batch_->cancel();
        emit batchChanged();
    }
}

void AppModel::ensureOutputFolderAccess(const std::vector<QString>& sources,
                                        const OutputOptions& output) {
    // Works out the output folder of each source from the destination mode and checks each
    // distinct folder once. folderAccess_ is asked only for folders that are not writable.
    QSet<QString> seen;
    for (const QString& source : sources) {
        const QString parent = QFileInfo(source).absolutePath();
        QString folder;
        switch (output.destination) {
        case DestinationMode::sameFolder:
            folder = parent;
            break;
        case DestinationMode::subfolder: {
            // A blank or whitespace-only subfolder name falls back to the default.
            QString name = QString::fromStdString(output.subfolderName).trimmed();
            if (name.isEmpty())
                name = QStringLiteral("Zaduravoti");
            folder = parent + QLatin1Char('/') + name;
            break;
        }
        case DestinationMode::custom:
            // A custom destination with no path set requests nothing for this source.
            if (!output.customFolderPath || output.customFolderPath->empty())
                continue;
            folder = QString::fromStdString(*output.customFolderPath);
            break;
        }
        // Folders are compared by standardized path, so two spellings of one folder are checked
        // only once.
        const QString key = standardizedPath(folder);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (!isWritable(std::filesystem::path(folder.toStdString())))
            folderAccess_.ensureAccess(folder);
    }
}

void AppModel::applyResult(const QUuid& id, const FileItemStatus& status) {
    // Called once for each ended job; completedCount_ drives the remaining count on the badge.
    ++completedCount_;
    setStatus(status, id);
    emit batchChanged();
    updateBadge();
}

void AppModel::updateBadge() {
    // For example, 8 jobs with 3 completed show 5. The badge is cleared when none remain or no
    // batch runs.
    const int remaining = totalCount_ - completedCount_;
    if (isZaduravong_ && remaining > 0)
        desktop_.setBadge(remaining);
    else
        desktop_.setBadge(std::nullopt);
}

void AppModel::finishBatch() {
    // A second call finds batch_ already moved out and returns, so the summary is built once per
    // batch.
    if (!batch_)
        return;
    // Read before batch_ is moved, because the summary and the closing actions still need these
    // values.
    const bool interrupted = batch_->cancelled;
    const ConversionSettings settings = *batch_->settings;
    QSet<QUuid> batchIDs;
    for (const BatchJob& job : batch_->jobs)
        batchIDs.insert(job.id);
    // The run may be the caller: it goes at the next turn of the event loop, or with the model
    // when the loop ends first.
    retiredBatch_ = std::move(batch_);
    // The reset is queued rather than done here, so the run is not destroyed while its own method
    // is still on the stack.
    QMetaObject::invokeMethod(
        this, [this] { retiredBatch_.reset(); }, Qt::QueuedConnection);

    isZaduravong_ = false;
    desktop_.setBadge(std::nullopt);

    int converted = 0;
    int errors = 0;
    int skipped = 0;
    int over = 0;
    qint64 totalIn = 0;
    qint64 totalOut = 0;
    QList<QString> reveal;
    for (const FileItem& each : items_) {
        // Only items of this batch are tallied. Items added during the run are left out by the ID
        // set.
        if (!batchIDs.contains(each.id))
            continue;
        switch (each.status.kind) {
        case FileItemStatus::Kind::done: {
            ++converted;
            totalIn += each.size;
            totalOut += each.status.outputSize;
            reveal.append(each.status.outputs);
            // An item counts once toward over, even when several of its outputs exceed maxKB.
            if (settings.image.maxKB > 0 &&
                std::any_of(each.status.outputs.begin(), each.status.outputs.end(),
                            [&](const QString& output) {
                                return isOverLimit(QFileInfo(output).size(), settings.image.maxKB);
                            }))
                ++over;
            break;
        }
        case FileItemStatus::Kind::merged:
            ++converted;
            // All merged items share one output, so it is added to reveal only once.
            if (!each.status.outputs.isEmpty() && !reveal.contains(each.status.outputs.first()))
                reveal.append(each.status.outputs.first());
            break;
        case FileItemStatus::Kind::skipped:
            ++skipped;
            break;
        case FileItemStatus::Kind::failed:
            ++errors;
            break;
        // Items left waiting after a stop, or still marked zaduravong, count toward no total.
        case FileItemStatus::Kind::waiting:
        case FileItemStatus::Kind::zaduravong:
            break;
        }
    }

    QStringList parts;
    parts << countText(converted, "1 file zaduravoto", " file zaduravoti");
    if (errors > 0)
        parts << countText(errors, "1 errore", " errori");
    if (skipped > 0)
        parts << countText(skipped, "1 saltato", " saltati");
    // Merged items add nothing to totalIn or totalOut. Savings show only when the output is
    // smaller, e.g. 10 MB in and 4 MB out shows the 6 MB difference.
    if (totalOut > 0 && totalOut < totalIn)
        parts << QStringLiteral("risparmiati ") + formatByteCount(totalIn - totalOut);
    if (settings.image.maxKB > 0 && over > 0)
        parts << countText(over, "1 sopra il peso scelto", " sopra il peso scelto");
    if (interrupted)
        parts << QStringLiteral("interrotto");
    setLastSummary(parts.join(QStringLiteral(" · ")));
    emit batchChanged();

    if (settings.behavior.playSound)
        desktop_.playSound(errors == 0 ? SystemSound::complete : SystemSound::warning);
    if (settings.behavior.revealInFinder && !reveal.isEmpty())
        desktop_.revealInFileManager(reveal);
    if (!desktop_.isApplicationActive())
        desktop_.requestAttention();
    emit batchFinished();
}

} // namespace vrix
