#pragma once
// The settings window: what happens after a batch and how many files convert at once, the
// reset of all options, the presets (the user's, which can be deleted, and the built-in ones),
// the authorised folders (only in a sandbox) and the About tab with the legal texts. Every
// change takes effect at once; the window keeps no state of its own.
#include "app/legal_document.h"

#include <QWidget>

class QCheckBox;
class QSpinBox;
class QTabWidget;

namespace vrix {

class AppModel;
class FolderAccess;
class FormSection;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // Over the program's shared folder list.
    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);
    // Over a given folder list (none: no folders tab).
    SettingsWindow(AppModel& model, FolderAccess* folderAccess, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }

    // The default settings, through the model (stored, finished items back to waiting when the
    // format or the size limit changed); the destination and the user's presets stay.
    void resetToDefaults();
    // Shows a legal document in the legal window (when the main window has installed the way
    // to open it).
    void openLegal(LegalDocument document);

private:
    QWidget* buildGeneralTab();
    QWidget* buildPresetsTab();
    QWidget* buildFoldersTab();
    QWidget* buildAboutTab();
    void refreshGeneral();
    void refreshCustomPresets();
    void refreshFolders();

    AppModel& model_;
    FolderAccess* folderAccess_;
    QTabWidget* tabs_;
    QSpinBox* concurrent_ = nullptr;
    QCheckBox* reveal_ = nullptr;
    QCheckBox* sound_ = nullptr;
    FormSection* customPresets_ = nullptr;
    FormSection* folders_ = nullptr;
};

} // namespace vrix
