#pragma once
// The application's one model object: the file list and its selection, the settings, the
// destination, the user's presets, the batch counters and summary line, the flags windows
// show or hide by, and the one-line notice.
//
// Confined to the GUI thread. Folder walks, copies, thumbnails and conversions run on thread
// pools and hand their results back through queued calls. Views observe the signals below
// and change the model only through its setters and operations.
#include "app/file_item.h"
#include "app/legal_document.h"
#include "model/conversion_settings.h"
#include "model/destination.h"
#include "model/preset.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QMimeData;
class QThreadPool;

namespace vrix {

class DesktopServices;
class FolderAccess;
class FolderPanel;
class Thumbnailer;
struct BatchRun;

class AppModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* settingsKey = "ondari.settings.v2";
    static constexpr const char* presetsKey = "ondari.presets.v1";
    static constexpr const char* destinationKey = "ondari.destination";
    static constexpr int maxConcurrentLimit = 16;

    // Builds the model from the stored preferences. The store, the services, the folder list
    // and the panel outlive the model. Tests build their own over a temporary store.
    AppModel(QSettings& store, DesktopServices& desktop, FolderAccess& folderAccess,
             FolderPanel& panel, QObject* parent = nullptr);
    ~AppModel() override; // waits for the work still running (see stopForQuit)

    // The program's one instance, installed by the application at start-up.
    static AppModel* shared();
    static void setShared(AppModel* model);

    // ---- The file list ----
    const std::vector<FileItem>& items() const { return items_; }
    int rowOf(const QUuid& id) const; // -1 when the item is gone
    const FileItem* item(const QUuid& id) const;
    const QSet<QUuid>& selection() const { return selection_; }
    void setSelection(const QSet<QUuid>& ids);
    // Moves the given items, in list order, before the item now at row (or to the end).
    void moveItems(const QSet<QUuid>& ids, int row);
    // Sorts by file name as people read numbers ("2" before "10"); stable. Callers skip it
    // during a batch.
    void sortItemsByName();
    // Empties the list, the selection and the summary line; nothing during a batch.
    void clearList();

    // ---- Settings, destination, presets ----
    const ConversionSettings& settings() const { return settings_; }
    // Every assignment stores the settings and, when the format or the size limit changed with
    // no batch running, returns finished items to waiting.
    void setSettings(const ConversionSettings& settings);
    const std::optional<Destination>& destination() const { return destination_; }
    void setDestination(std::optional<Destination> destination);
    const std::vector<Preset>& customPresets() const { return customPresets_; }
    void setCustomPresets(std::vector<Preset> presets);

    // ---- Batch state ----
    bool isZaduravong() const { return isZaduravong_; }
    int completedCount() const { return completedCount_; }
    int totalCount() const { return totalCount_; }
    const std::optional<QString>& lastSummary() const { return lastSummary_; }
    // True between a stop request and the end of the batch it stops.
    bool isStopping() const;

    // ---- Window flags ----
    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool shown);
    bool showImporter() const { return showImporter_; }
    void setShowImporter(bool shown);
    bool showSavePreset() const { return showSavePreset_; }
    void setShowSavePreset(bool shown);
    const std::optional<QString>& previewURL() const { return previewURL_; }
    void setPreviewURL(std::optional<QString> path);
    LegalDocument legalDocument() const { return legalDocument_; }
    void setLegalDocument(LegalDocument document);
    const std::optional<QString>& notice() const { return notice_; } // Italian
    void setNotice(std::optional<QString> notice);

    // Opens a window by its id ("main" or "legal"); installed by the main window when it is
    // shown. Until then requests open nothing.
    std::function<void(const QString&)> openWindowByID;
    void openWindow(const QString& id) const;

    // ---- Derived values ----
    // Computed at every call, but for the two counts of waiting items, which are kept as
    // statuses, the list and the plans change: bars read them on every status change of a batch.
    ItemPlan plan(const FileItem& item) const;
    QString targetLabel(const FileItem& item) const; // "JPG", "PDF leggero", "pulito"...
    QString targetTitle() const;                     // the destination's or the format's title
    QString targetSymbol() const;                    // a symbol name
    std::vector<FileItem> pendingItems() const;      // waiting items with a usable plan
    bool hasPendingItems() const { return pendingCount_ > 0; }
    int unavailableCount() const { return unavailableCount_; } // waiting, plan unavailable
    double progress() const;
    QString listSummary() const; // "3 file · 1,2 MB"; empty for an empty list
    std::set<FileKind> kindsInList() const;

    // ---- Settings operations ----
    void selectFormat(OutputFormat format);
    void applyDestination(Destination destination);
    void setMaxKB(qint64 kilobytes);
    void applyPreset(const Preset& preset);
    void savePreset(const QString& name);
    void chooseCustomFolder();

    // ---- List operations ----
    void removeCompleted();
    void resetFinishedItems();
    void remove(const QSet<QUuid>& ids);
    void resetToWaiting(const QSet<QUuid>& ids);
    void revealOutputs(const QSet<QUuid>& ids);
    void revealSources(const QSet<QUuid>& ids);
    void openOutputs(const QSet<QUuid>& ids);
    void preview(const QSet<QUuid>& ids);

    // ---- Intake ----
    // Adds files and the convertible files inside folders. The walk runs off the GUI thread;
    // the new items are appended in one step when it ends (intakeFinished).
    void addFiles(const QStringList& paths);
    // Takes a drop: local files are added; image, video or PDF data is copied into the
    // import folder first. True when something was taken.
    bool handleDrop(const QMimeData& data);
    // Copies files picked from the user's pictures into the import folder and adds them.
    void importPhotos(const QStringList& paths);
    bool isIntakeRunning() const { return runningIntakes_ > 0; }

    // ---- Thumbnails ----
    void setThumbnail(const QImage& image, const QUuid& id);

    // ---- Batch ----
    void convert();
    // Stops scheduling new jobs; running ones finish and record their result.
    void stop();

    // ---- Quitting ----
    // The program is quitting: raises the stop signal every long piece of work checks, so the
    // batch's running jobs, a folder walk, import copies and thumbnails end at their next
    // check, leaving nothing partial; queued work never starts. The destructor then waits only
    // for those few moments. Jobs stopped so end waiting, never failed.
    void stopForQuit();
    // After stopForQuit: waits at most until the deadline for the work still running to end;
    // true when none is left. Work that cannot hear the stop (a library call that never
    // returns, a network folder that stopped answering) keeps it false, and the destructor
    // would then wait for it without bound: the program ends without destroying the model.
    bool waitForWork(QDeadlineTimer deadline);

signals:
    void itemsAppended(int first, int count);
    void itemChanged(int row); // status, thumbnail or progress of one row
    void itemsReset();         // removed, reordered or cleared
    void selectionChanged();
    void settingsChanged();
    void destinationChanged();
    void customPresetsChanged();
    void batchChanged(); // isZaduravong, completedCount, totalCount
    void lastSummaryChanged();
    void showInspectorChanged();
    void showImporterChanged();
    void showSavePresetChanged();
    void previewURLChanged();
    void legalDocumentChanged();
    void noticeChanged();
    void intakeFinished();
    void batchFinished();

private:
    friend struct BatchRun;
    void settingsDidChange(const ConversionSettings& previous);
    void destinationDidChange(const std::optional<Destination>& previous);
    void saveSettings();
    void savePresets();
    void setStatus(const FileItemStatus& status, const QUuid& id);
    void rebuildIndex();
    // Adds (+1) or takes away (-1) the item's share of the counts of waiting items.
    void countItem(const FileItem& item, int sign);
    void recount();
    void appendItems(std::vector<FileItem> newItems);
    void importCopies(std::vector<std::function<std::optional<QString>()>> copies,
                      std::optional<QString> failureNotice);
    void ensureOutputFolderAccess(const std::vector<QString>& sources, const OutputOptions& output);
    void applyResult(const QUuid& id, const FileItemStatus& status);
    void finishBatch();
    void updateBadge();
    void setLastSummary(std::optional<QString> summary);

    QSettings& store_;
    DesktopServices& desktop_;
    FolderAccess& folderAccess_;
    FolderPanel& panel_;

    std::vector<FileItem> items_;
    QHash<QUuid, int> rows_;
    QSet<QUuid> selection_;
    ConversionSettings settings_;
    std::optional<Destination> destination_;
    std::vector<Preset> customPresets_;
    bool isZaduravong_ = false;
    int completedCount_ = 0;
    int totalCount_ = 0;
    std::optional<QString> lastSummary_;
    int pendingCount_ = 0;
    int unavailableCount_ = 0;
    bool showInspector_ = true;
    bool showImporter_ = false;
    bool showSavePreset_ = false;
    std::optional<QString> previewURL_;
    LegalDocument legalDocument_ = LegalDocument::eula;
    std::optional<QString> notice_;

    int runningIntakes_ = 0;
    std::unique_ptr<QThreadPool> intakePool_;
    std::unique_ptr<Thumbnailer> thumbnailer_;
    std::unique_ptr<BatchRun> batch_;
    // The batch just finished, kept until its last call has returned.
    std::unique_ptr<BatchRun> retiredBatch_;
};

} // namespace vrix
