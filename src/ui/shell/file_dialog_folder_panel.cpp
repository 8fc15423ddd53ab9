/*
 * Shows the folder chooser as a blocking, application-modal Qt file dialog built from a
 * FolderPanelRequest. It returns the chosen folders, or an empty list when the dialog is not
 * accepted. Title, button text, start folder and message are applied only when non-empty. Multiple
 * selection is switched on through the dialog's inner views, and the result is cut to one folder
 * when it is off.
 */
#include "ui/shell/file_dialog_folder_panel.h"

#include "ui/widgets/user_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace vrix {

QStringList FileDialogFolderPanel::run(const FolderPanelRequest& request) {
    // Qt's own dialog: it can show the request's message and select several folders, which
    // the desktop portals cannot.
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // ReadOnly stops the dialog from creating folders, so it is on exactly when the request
    // forbids that.
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (!request.startDirectory.isEmpty())
        dialog.setDirectory(request.startDirectory);
    if (!request.message.isEmpty()) {
        // The message is added only when the dialog's layout is a grid, as a new bottom row
        // spanning every column; with any other layout it is left out.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            // The message names the folder, which is shown as it is.
            auto* message = new QLabel(&dialog);
            setLiteralText(*message, request.message);
            message->setWordWrap(true);
            message->setAccessibleName(request.message);
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (request.multipleSelection)
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
            if (view->objectName() == QLatin1String("listView") ||
                view->objectName() == QLatin1String("treeView"))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (request.bringToFront) {
        // Shown, raised and activated before exec() so the dialog takes focus even when the
        // program is behind; exec() then runs it modally.
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList folders = dialog.selectedFiles();
    // With three folders selected and multipleSelection off, only the first is returned.
    if (!request.multipleSelection && folders.size() > 1)
        folders = folders.mid(0, 1);
    return folders;
}

} // namespace vrix
