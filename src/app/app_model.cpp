/*
 * Implements the application model as a vector of file items indexed by id through a hash of rows,
 * with settings, destination and presets loaded from the QSettings store and written back on each
 * change. List changes either rebuild the index or extend it, then emit itemsReset, itemsAppended
 * or itemChanged; operations that would alter the list return early while isZaduravong_ is set.
 * Settings and destination changes go through their DidChange helpers, which store the value,
 * recount where plans may differ and return finished items to waiting. Thumbnails come back
 * through a signal and are dropped once their item is gone, and the destructor waits for the
 * intake pool, the thumbnailer and any batch before the object goes away.
 */
#include "app/app_model.h"

#include "app/batch_run.h"
#include "app/byte_count.h"
#include "app/desktop_services.h"
#include "app/folder_access.h"
#include "app/folder_panel.h"
#include "app/imaging_threads.h"
#include "app/pool_wait.h"
#include "app/thumbnailer.h"
#include "localization/lingua.h"
#include "platform/lifetime/stop_signal.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>

namespace vrix {
namespace {

// Set by setShared and cleared by the destructor only when it still points at the model being
// destroyed.
AppModel* sharedModel = nullptr;

QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A stored value of any other type, or bytes that decodeSettings rejects, falls back to default
// settings instead of failing.
ConversionSettings loadSettings(const QSettings& store) {
    const QVariant stored = store.value(AppModel::settingsKey);
    if (stored.typeId() != QMetaType::QByteArray && stored.typeId() != QMetaType::QString)
        return {};
    const QByteArray data = stored.toByteArray();
    return decodeSettings(std::string_view(data.constData(), static_cast<std::size_t>(data.size())))
        .value_or(ConversionSettings{});
}

// Returns nullopt on a value of the wrong type so the caller picks the fallback; a failed decode
// also yields whatever decodePresets returns for it.
std::optional<std::vector<Preset>> loadPresets(const QSettings& store, const char* key) {
    const QVariant stored = store.value(key);
    if (stored.typeId() != QMetaType::QByteArray && stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QByteArray data = stored.toByteArray();
    return decodePresets(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

// Only a string is accepted here, unlike the settings and presets, which also accept a byte array.
std::optional<Destination> loadDestination(const QSettings& store) {
    const QVariant stored = store.value(AppModel::destinationKey);
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return fromRawValue<Destination>(stored.toString().toStdString());
}

// File names as people read them: runs of digits compare by their value ("2" before "10"),
// the rest without regard to case, then by the locale's collation.
int compareFileNames(const QString& a, const QString& b) {
    // Two cursors, i in a and j in b, advance separately because digit runs of different lengths
    // are consumed as single units.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Compare values without converting: strip leading zeros, then length, then digits.
            QStringView digitsA = QStringView(a).mid(i, endA - i);
            QStringView digitsB = QStringView(b).mid(j, endB - j);
            // Leading zeros are dropped but one digit is kept, so "007" and "7" both become "7"
            // and compare equal, and the walk goes on past them.
            while (digitsA.size() > 1 && digitsA.front() == u'0')
                digitsA = digitsA.mid(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0')
                digitsB = digitsB.mid(1);
            // A longer run without leading zeros is the larger number: for "file2" and "file10"
            // the runs are "2" and "10", lengths 1 and 2, so the result is -1.
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size() ? -1 : 1;
            if (const int order = digitsA.compare(digitsB); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        // Characters equal apart from case never decide the order; only a real difference is
        // handed to the locale's collation of the lowered characters.
        const int order = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return QString::localeAwareCompare(a.mid(i, 1).toLower(), b.mid(j, 1).toLower()) < 0
                       ? -1
                       : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter sorts first: "img" before "img1".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

// The intake pool and the thumbnailer are owned here, so they live exactly as long as the model
// and the destructor can wait on them.
AppModel::AppModel(QSettings& store, DesktopServices& desktop, FolderAccess& folderAccess,
                   FolderPanel& panel, QObject* parent)
    : QObject(parent), store_(store), desktop_(desktop), folderAccess_(folderAccess), panel_(panel),
      intakePool_(std::make_unique<QThreadPool>()), thumbnailer_(std::make_unique<Thumbnailer>()) {
    // One worker: intakes apply in the order they were asked for.
    intakePool_->setMaxThreadCount(1);
    // Each conversion of a batch gets one libvips worker, so a window of W jobs uses W cores
    // instead of W times all of them.
    useOneImagingThreadPerJob();
    // Results are matched by id rather than row, since rows may have moved or vanished by the time
    // a thumbnail arrives.
    connect(thumbnailer_.get(), &Thumbnailer::thumbnailReady, this,
            [this](const QUuid& id, const QImage& image) { setThumbnail(image, id); });

    settings_ = loadSettings(store_);
    customPresets_ = loadPresets(store_, presetsKey).value_or(std::vector<Preset>{});
    destination_ = loadDestination(store_);
    // When a destination was stored, this runs the same path as a user's change: it writes the
    // value back, recounts and emits destinationChanged; with none stored it returns at once.
    destinationDidChange(std::nullopt);
}

// The order matters: queued intakes are dropped before waiting, and thumbnails are forgotten
// before waiting for the running ones, so only work already started delays destruction.
AppModel::~AppModel() {
    // Work still running hands results to this object: let it end first. Intakes not started
    // yet are not wanted any more.
    intakePool_->clear();
    intakePool_->waitForDone();
    thumbnailer_->forgetAll();
    thumbnailer_->waitForDone();
    if (batch_)
        batch_->waitForJobs();
    if (sharedModel == this)
        sharedModel = nullptr;
}

void AppModel::stopForQuit() {
    // Unlike the destructor, this does not wait; waitForWork or the destructor does that
    // afterwards.
    requestStop();
    if (batch_)
        batch_->cancel();
    intakePool_->clear();
    thumbnailer_->forgetAll();
}

bool AppModel::waitForWork(QDeadlineTimer deadline) {
    // Each wait takes what is left of the one deadline.
    bool idle = waitForPool(*intakePool_, deadline);
    // The wait is called before the && so it always runs; written as idle && wait, a pool that
    // timed out would skip the remaining waits.
    idle = thumbnailer_->waitForRunning(deadline) && idle;
    if (batch_)
        idle = batch_->waitForJobs(deadline) && idle;
    return idle;
}

AppModel* AppModel::shared() {
    return sharedModel;
}

void AppModel::setShared(AppModel* model) {
    sharedModel = model;
}

// ---- The file list ----

void AppModel::rebuildIndex() {
    // Every reorder or removal must end here, since rows_ maps each id to its current index and
    // item() trusts it.
    rows_.clear();
    rows_.reserve(static_cast<qsizetype>(items_.size()));
    for (std::size_t row = 0; row < items_.size(); ++row)
        rows_.insert(items_[row].id, static_cast<int>(row));
}

int AppModel::rowOf(const QUuid& id) const {
    return rows_.value(id, -1);
}

// The pointer addresses an element of items_, so it is only good until the list is next changed.
const FileItem* AppModel::item(const QUuid& id) const {
    const int row = rowOf(id);
    return row < 0 ? nullptr : &items_[static_cast<std::size_t>(row)];
}

void AppModel::setSelection(const QSet<QUuid>& ids) {
    if (ids == selection_)
        return;
    selection_ = ids;
    emit selectionChanged();
}

void AppModel::moveItems(const QSet<QUuid>& ids, int row) {
    if (isZaduravong_ || ids.isEmpty())
        return;
    std::vector<FileItem> moved;
    std::vector<FileItem> kept;
    // insertAt counts the unmoved items that sit before row, which is where the moved block lands
    // in the kept list; with A B C D, ids {D} and row 1, insertAt is 1 and the result is A D B C.
    int insertAt = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (static_cast<int>(i) < row && !ids.contains(items_[i].id))
            ++insertAt;
        (ids.contains(items_[i].id) ? moved : kept).push_back(std::move(items_[i]));
    }
    // No listed id was found: kept holds every item in its old order, so the index is still valid
    // and nothing is signalled.
    if (moved.empty()) {
        items_ = std::move(kept);
        return;
    }
    kept.insert(kept.begin() + std::min<std::ptrdiff_t>(insertAt, std::ssize(kept)),
                std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    items_ = std::move(kept);
    rebuildIndex();
    emit itemsReset();
}

void AppModel::sortItemsByName() {
    // Stable, so names that compare equal keep their current relative order.
    std::stable_sort(items_.begin(), items_.end(), [](const FileItem& a, const FileItem& b) {
        return compareFileNames(a.fileName(), b.fileName()) < 0;
    });
    rebuildIndex();
    emit itemsReset();
}

void AppModel::clearList() {
    if (isZaduravong_)
        return;
    // Pending thumbnails are forgotten so no work is spent on items about to be cleared.
    thumbnailer_->forgetAll();
    items_.clear();
    rebuildIndex();
    recount();
    emit itemsReset();
    setSelection({});
    setLastSummary(std::nullopt);
}

void AppModel::appendItems(std::vector<FileItem> newItems) {
    if (newItems.empty())
        return;
    const int first = static_cast<int>(items_.size());
    items_.insert(items_.end(), std::make_move_iterator(newItems.begin()),
                  std::make_move_iterator(newItems.end()));
    // Existing rows keep their indices when items are appended, so only the new entries are added
    // to rows_ instead of rebuilding it.
    for (std::size_t row = static_cast<std::size_t>(first); row < items_.size(); ++row) {
        rows_.insert(items_[row].id, static_cast<int>(row));
        countItem(items_[row], +1);
    }
    emit itemsAppended(first, static_cast<int>(items_.size()) - first);
    setLastSummary(std::nullopt);
    // Thumbnails are requested only after the rows are indexed, so any result that comes back
    // finds its row.
    for (std::size_t row = static_cast<std::size_t>(first); row < items_.size(); ++row)
        thumbnailer_->request(items_[row].id, items_[row].path, items_[row].kind);
}

void AppModel::setThumbnail(const QImage& image, const QUuid& id) {
    const int row = rowOf(id);
    // The item was removed or cleared while its thumbnail was being made; the image is dropped.
    if (row < 0)
        return;
    items_[static_cast<std::size_t>(row)].thumbnail = image;
    emit itemChanged(row);
}

void AppModel::setStatus(const FileItemStatus& status, const QUuid& id) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    FileItem& target = items_[static_cast<std::size_t>(row)];
    // The old status's share is taken away before the change and the new one added after, keeping
    // the waiting counts in step.
    countItem(target, -1);
    target.status = status;
    countItem(target, +1);
    target.progress.reset();
    emit itemChanged(row);
}

// ---- Settings, destination, presets ----

void AppModel::setSettings(const ConversionSettings& settings) {
    const ConversionSettings previous = settings_;
    settings_ = settings;
    settingsDidChange(previous);
}

void AppModel::settingsDidChange(const ConversionSettings& previous) {
    if (settings_ == previous)
        return;
    saveSettings();
    // Plans read the format and whether a size limit is set.
    if (settings_.format != previous.format ||
        (settings_.image.maxKB > 0) != (previous.image.maxKB > 0))
        recount();
    emit settingsChanged();
    // A new limit value, even without a recount, makes earlier results stale, so finished items go
    // back to waiting.
    if (settings_.format != previous.format || settings_.image.maxKB != previous.image.maxKB)
        resetFinishedItems();
}

void AppModel::setDestination(std::optional<Destination> destination) {
    const std::optional<Destination> previous = destination_;
    destination_ = destination;
    destinationDidChange(previous);
}

void AppModel::destinationDidChange(const std::optional<Destination>& previous) {
    if (destination_ == previous)
        return;
    // With no destination the key is removed, so the next start loads nullopt instead of an old
    // destination.
    if (destination_)
        store_.setValue(destinationKey, fromStd(rawValue(*destination_)));
    else
        store_.remove(destinationKey);
    recount();
    emit destinationChanged();
    resetFinishedItems();
}

void AppModel::setCustomPresets(std::vector<Preset> presets) {
    customPresets_ = std::move(presets);
    savePresets();
    emit customPresetsChanged();
}

void AppModel::saveSettings() {
    const std::string json = encodeSettings(settings_);
    store_.setValue(settingsKey, QByteArray(json.data(), static_cast<qsizetype>(json.size())));
}

void AppModel::savePresets() {
    const std::string json = encodePresets(customPresets_);
    store_.setValue(presetsKey, QByteArray(json.data(), static_cast<qsizetype>(json.size())));
}

void AppModel::resetFinishedItems() {
    if (isZaduravong_)
        return;
    for (std::size_t row = 0; row < items_.size(); ++row) {
        // Only finished items are touched; the item's share is added once its status becomes
        // waiting, and setStatus is not used, so its progress is not reset.
        if (items_[row].status.isFinished()) {
            items_[row].status = FileItemStatus::waiting();
            countItem(items_[row], +1);
            emit itemChanged(static_cast<int>(row));
        }
    }
    setLastSummary(std::nullopt);
}

void AppModel::setLastSummary(std::optional<QString> summary) {
    // Equal values emit nothing; the same guard appears in each setter below, so views repaint
    // only on real changes.
    if (summary == lastSummary_)
        return;
    lastSummary_ = std::move(summary);
    emit lastSummaryChanged();
}

// ---- Window flags ----

void AppModel::setShowInspector(bool shown) {
    if (shown == showInspector_)
        return;
    showInspector_ = shown;
    emit showInspectorChanged();
}

void AppModel::setShowImporter(bool shown) {
    if (shown == showImporter_)
        return;
    showImporter_ = shown;
    emit showImporterChanged();
}

void AppModel::setShowSavePreset(bool shown) {
    if (shown == showSavePreset_)
        return;
    showSavePreset_ = shown;
    emit showSavePresetChanged();
}

void AppModel::setPreviewURL(std::optional<QString> path) {
    if (path == previewURL_)
        return;
    previewURL_ = std::move(path);
    emit previewURLChanged();
}

void AppModel::setLegalDocument(LegalDocument document) {
    if (document == legalDocument_)
        return;
    legalDocument_ = document;
    emit legalDocumentChanged();
}

void AppModel::setNotice(std::optional<QString> notice) {
    if (notice == notice_)
        return;
    notice_ = std::move(notice);
    emit noticeChanged();
}

void AppModel::openWindow(const QString& id) const {
    // Until the main window installs the callback, requests open nothing.
    if (openWindowByID)
        openWindowByID(id);
}

// ---- Derived values ----

ItemPlan AppModel::plan(const FileItem& item) const {
    const bool limit = settings_.image.maxKB > 0;
    const std::filesystem::path location(item.path.toStdString());
    auto checked = [&](OutputFormat format) {
        // The availability check is told whether a size limit is set, so the same format can be
        // usable without a limit and unavailable with one.
        if (auto reason = unavailableReason(format, location, limit, item.kind))
            return ItemPlan::unavailable(std::move(*reason));
        return ItemPlan::convert(format);
    };
    if (!destination_)
        return checked(settings_.format);
    // A destination decides the format per file kind; a clean or unavailable plan from it is
    // returned unchanged and only a conversion is checked.
    const ItemPlan planned = vrix::plan(*destination_, item.kind);
    if (planned.kind != ItemPlan::Kind::convert)
        return planned;
    return checked(planned.format);
}

QString AppModel::targetLabel(const FileItem& item) const {
    const ItemPlan planned = plan(item);
    switch (planned.kind) {
    case ItemPlan::Kind::unavailable:
        return {};
    case ItemPlan::Kind::clean:
        return QStringLiteral("pulito");
    case ItemPlan::Kind::convert:
        break;
    }
    switch (planned.format) {
    case OutputFormat::pdf:
        // Only a PDF converted to PDF reads "PDF leggero"; other items bound for PDF fall through
        // to the extension.
        if (item.kind == FileKind::pdf)
            return QStringLiteral("PDF leggero");
        break;
    case OutputFormat::jpeg:
        return QStringLiteral("JPG");
    case OutputFormat::pdfMerged:
        return QStringLiteral("PDF unico");
    case OutputFormat::animatedGIF:
        return QStringLiteral("GIF animata");
    default:
        break;
    }
    // The upper-cased extension covers every format that has no label of its own.
    return fromStd(fileExtension(planned.format)).toUpper();
}

QString AppModel::targetTitle() const {
    if (destination_)
        return QString::fromStdString(title(*destination_));
    return fromStd(title(settings_.format));
}

QString AppModel::targetSymbol() const {
    return fromStd(destination_ ? symbol(*destination_) : symbol(settings_.format));
}

std::vector<FileItem> AppModel::pendingItems() const {
    std::vector<FileItem> pending;
    // Items are copied, so the result does not change as statuses change during a batch.
    for (const FileItem& candidate : items_)
        if (candidate.status.kind == FileItemStatus::Kind::waiting &&
            plan(candidate).kind != ItemPlan::Kind::unavailable)
            pending.push_back(candidate);
    return pending;
}

double AppModel::progress() const {
    // An empty batch reports 0 instead of dividing by zero; 3 done of 12 gives 0.25.
    return totalCount_ == 0
               ? 0.0
               : static_cast<double>(completedCount_) / static_cast<double>(totalCount_);
}

QString AppModel::listSummary() const {
    if (items_.empty())
        return {};
    qint64 total = 0;
    for (const FileItem& each : items_)
        total += each.size;
    return QString::number(items_.size()) + QStringLiteral(" file · ") + formatByteCount(total);
}

std::set<FileKind> AppModel::kindsInList() const {
    std::set<FileKind> kinds;
    for (const FileItem& each : items_)
        kinds.insert(each.kind);
    return kinds;
}

// ---- Settings operations ----

void AppModel::selectFormat(OutputFormat format) {
    // Clearing the destination first makes the chosen format decide the plans, since plan()
    // prefers a destination when one is set.
    setDestination(std::nullopt);
    ConversionSettings changed = settings_;
    changed.format = format;
    setSettings(changed);
}

void AppModel::applyDestination(Destination destination) {
    setSettings(vrix::applyDestination(destination, settings_));
    setDestination(destination);
}

void AppModel::setMaxKB(qint64 kilobytes) {
    ConversionSettings changed = settings_;
    // Zero or a negative value means no limit, matching the maxKB > 0 test used by plan().
    changed.image.maxKB = kilobytes > 0 ? kilobytes : 0;
    setSettings(changed);
}

// Output options are not taken from the preset; the current ones stay.
void AppModel::applyPreset(const Preset& preset) {
    setDestination(std::nullopt);
    ConversionSettings changed = settings_;
    changed.format = preset.format;
    changed.image = preset.image;
    changed.document = preset.document;
    changed.media = preset.media;
    setSettings(changed);
}

void AppModel::savePreset(const QString& name) {
    const QString trimmed = name.trimmed();
    // A name that is empty or only white space saves nothing.
    if (trimmed.isEmpty())
        return;
    Preset preset;
    preset.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    preset.name = trimmed.toStdString();
    preset.symbol = "star";
    preset.format = settings_.format;
    preset.image = settings_.image;
    preset.document = settings_.document;
    preset.media = settings_.media;
    std::vector<Preset> presets = customPresets_;
    presets.push_back(std::move(preset));
    setCustomPresets(std::move(presets));
}

void AppModel::chooseCustomFolder() {
    FolderPanelRequest request;
    request.prompt = Lingua::translate("Scegli");
    request.message = Lingua::translate("Scegli dove salvare i file zaduravoti");
    request.canCreateFolders = true;
    const QStringList chosen = panel_.run(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    const QString folder = chosen.first();
    // Access to the folder is remembered before the settings point at it.
    folderAccess_.remember(folder);
    ConversionSettings changed = settings_;
    // The settings are stored twice: first with the new path, then with the mode switched to
    // custom.
    changed.output.customFolderPath = folder.toStdString();
    setSettings(changed);
    changed.output.destination = DestinationMode::custom;
    setSettings(changed);
}

// ---- List operations ----

void AppModel::removeCompleted() {
    if (isZaduravong_)
        return;
    const auto before = items_.size();
    std::erase_if(items_, [&](const FileItem& each) {
        if (!each.status.isFinished())
            return false;
        // The thumbnail is forgotten inside the predicate, for exactly the items being erased.
        thumbnailer_->forget(each.id);
        return true;
    });
    // The index is rebuilt and views reset only when something was removed; the summary line is
    // cleared either way.
    if (items_.size() != before) {
        rebuildIndex();
        recount();
        emit itemsReset();
    }
    setLastSummary(std::nullopt);
}

void AppModel::remove(const QSet<QUuid>& ids) {
    if (isZaduravong_)
        return;
    const auto before = items_.size();
    std::erase_if(items_, [&](const FileItem& each) { return ids.contains(each.id); });
    // Every given id is forgotten, including ids no longer in the list.
    for (const QUuid& id : ids)
        thumbnailer_->forget(id);
    if (items_.size() != before) {
        rebuildIndex();
        recount();
        emit itemsReset();
    }
    // Removed items also leave the selection, which emits selectionChanged only if it shrank.
    setSelection(selection_ - ids);
}

void AppModel::resetToWaiting(const QSet<QUuid>& ids) {
    if (isZaduravong_)
        return;
    // Each reset goes through setStatus, which adjusts the counts, clears progress and signals
    // that row.
    for (std::size_t row = 0; row < items_.size(); ++row)
        if (ids.contains(items_[row].id))
            setStatus(FileItemStatus::waiting(), items_[row].id);
}

void AppModel::revealOutputs(const QSet<QUuid>& ids) {
    QList<QString> paths;
    for (const FileItem& each : items_) {
        if (!ids.contains(each.id))
            continue;
        // An item with no written outputs reveals its source file instead, so each selected item
        // shows something.
        const QList<QString> written = each.outputs();
        if (written.isEmpty())
            paths.append(each.path);
        else
            paths.append(written);
    }
    if (!paths.isEmpty())
        desktop_.revealInFileManager(paths);
}

void AppModel::revealSources(const QSet<QUuid>& ids) {
    QList<QString> paths;
    for (const FileItem& each : items_)
        if (ids.contains(each.id))
            paths.append(each.path);
    if (!paths.isEmpty())
        desktop_.revealInFileManager(paths);
}

void AppModel::openOutputs(const QSet<QUuid>& ids) {
    for (const FileItem& each : items_)
        if (ids.contains(each.id))
            desktop_.openWithDefaultApplication(each.preferredFile());
}

void AppModel::preview(const QSet<QUuid>& ids) {
    // Only the first selected item in list order is previewed.
    for (const FileItem& each : items_) {
        if (ids.contains(each.id)) {
            setPreviewURL(each.preferredFile());
            return;
        }
    }
}

} // namespace vrix
