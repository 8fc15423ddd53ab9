#pragma once
// The main window: title and subtitle, toolbar, the file list or the drop zone, the notice
// bar, the bottom bar, and the options inspector column. Files come in by dragging onto any
// part of the window, through the file chooser and through the photo picker.
#include "ui/legal/agreement_sheet.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>

class QMimeData;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace vrix {

class AppModel;
class BottomBar;
class DropHighlight;
class DropZoneView;
class FileListView;
class NoticeBar;
class OptionsView;
class PreviewWindow;
class SavePresetPrompt;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The agreement's stored key and version (the sheet's own).
    static constexpr const char* eulaAcceptedKey = AgreementSheet::acceptedVersionKey;
    static constexpr const char* currentEulaVersion = AgreementSheet::currentVersion;
    static constexpr const char* welcomeShownKey = "sandbox.welcomeShown";
    static constexpr int minimumColumnWidth = 620;
    static constexpr int minimumColumnHeight = 460;
    static constexpr int maxPhotosPerPick = 50;

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The formats the drop zone names as chips.
    static QStringList dropZoneChips();
    // True when a drag carries something the window takes: files, or image, video or PDF data.
    static bool isAcceptableDrop(const QMimeData& data);

    // The first-run sheets (agreement, folder welcome) come up when the window is first shown;
    // tools that render the window in a fixed state turn them off before showing it.
    void setFirstRunSheetsEnabled(bool enabled) { firstRunSheets_ = enabled; }
    // The folder-welcome check: shown once, only when sandboxed and no folder is authorised.
    void maybeShowFolderWelcome();

    bool isTargeted() const { return targeted_; }
    FileListView* fileList() const { return list_; }
    DropZoneView* dropZone() const { return dropZone_; }
    NoticeBar* noticeBar() const { return notice_; }
    BottomBar* bottomBar() const { return bottomBar_; }
    PreviewWindow* previewWindow() const;
    // Moves the inspector column in and out when the toolbar's button toggles it.
    QVariantAnimation& inspectorAnimation() { return inspectorAnimation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildToolbar();
    void setTargeted(bool targeted);
    void updateMainArea();
    void updateTitle();
    void scheduleTitle();
    void updateNotice();
    void updateInspector();
    void setInspectorWidth(int width);
    void chooseFiles();
    void choosePhotos();
    void updatePreview();
    void showSavePreset();
    void checkFirstRun();
    void acceptEULA();

    AppModel& model_;
    QSplitter* splitter_;
    QWidget* column_;
    NoticeBar* notice_;
    QStackedWidget* mainArea_;
    DropZoneView* dropZone_;
    QWidget* listPane_;
    FileListView* list_;
    DropHighlight* highlight_;
    BottomBar* bottomBar_;
    OptionsView* inspector_;
    QPointer<PreviewWindow> preview_;       // while open
    QPointer<SavePresetPrompt> savePrompt_; // while open
    bool targeted_ = false;
    bool titlePending_ = false;
    bool firstRunSheets_ = true;
    bool choosingFiles_ = false;
    bool animateInspector_ = false; // set while the toolbar's button toggles the inspector
    QVariantAnimation inspectorAnimation_;
};

} // namespace vrix
