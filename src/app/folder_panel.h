#pragma once
// The modal folder chooser the core asks through. The interface implements it with a file
// dialog; tests replace it with a scripted answer.
#include <QString>
#include <QStringList>

namespace vrix {

struct FolderPanelRequest {
    QString title;           // shown as the window title when not empty (never translated)
    QString prompt;          // the accept button's text, already translated
    QString message;         // the explanation shown in the panel, already translated
    QString startDirectory;  // empty: the chooser's own default
    bool multipleSelection = false;
    bool canCreateFolders = false;
    bool bringToFront = false;
};

class FolderPanel {
public:
    virtual ~FolderPanel() = default;
    // Runs modally; returns the chosen folders, or nothing when the user cancels.
    virtual QStringList run(const FolderPanelRequest& request) = 0;
};

} // namespace vrix
