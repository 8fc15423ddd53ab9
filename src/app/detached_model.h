#pragma once
// A model with no desktop around it, for the screenshot tool and the benchmarks: a store of
// its own in a temporary folder, desktop services that do nothing, and folder panels the user
// always cancels.
#include "app/app_model.h"
#include "app/desktop_services.h"
#include "app/folder_access.h"
#include "app/folder_panel.h"

#include <QSettings>
#include <QTemporaryDir>

namespace vrix {

class QuietDesktopServices : public DesktopServices {
public:
    void setBadge(std::optional<int>) override {}
    void revealInFileManager(const QList<QString>&) override {}
    void openWithDefaultApplication(const QString&) override {}
    void playSound(SystemSound) override {}
    bool isApplicationActive() const override { return true; }
    void requestAttention() override {}
};

class CancellingFolderPanel : public FolderPanel {
public:
    QStringList run(const FolderPanelRequest&) override { return {}; }
};

struct DetachedModel {
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat};
    QuietDesktopServices desktop;
    CancellingFolderPanel panel;
    FolderAccess folders{store, &panel};
    AppModel model{store, desktop, folders, panel};
};

} // namespace vrix
