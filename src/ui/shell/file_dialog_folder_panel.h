#pragma once
// The folder chooser the core asks through, as a modal file dialog that shows folders only.
#include "app/folder_panel.h"

namespace vrix {

class FileDialogFolderPanel : public FolderPanel {
public:
    QStringList run(const FolderPanelRequest& request) override;
};

} // namespace vrix
