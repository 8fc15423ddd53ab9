#pragma once
// The list of gathered files: one painted row per item, selection kept in the model, rows
// reordered by dragging, Delete removes, Space and double click preview, and a context menu
// for the clicked rows or the empty area.
#include <QListView>
#include <QSet>
#include <QTimer>
#include <QUuid>

class QMenu;

namespace vrix {

class AppModel;
class FileListModel;
class FileRowDelegate;

class FileListView : public QListView {
    Q_OBJECT
public:
    explicit FileListView(AppModel& model, QWidget* parent = nullptr);

    FileListModel& rows() const { return *rows_; }
    FileRowDelegate& rowDelegate() const { return *delegate_; }
    // The context menu for a point of the viewport: the item menu for the rows the click
    // concerns, else the empty-area menu. The caller owns the menu.
    QMenu* contextMenuAt(const QPoint& viewportPoint);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QSet<QUuid> selectedIds() const;
    void pushSelectionToModel();
    void pullSelectionFromModel();
    void updateSpinner();
    QMenu* itemMenu(const QSet<QUuid>& ids);
    QMenu* emptyAreaMenu();

    AppModel& model_;
    FileListModel* rows_;
    FileRowDelegate* delegate_;
    QTimer spinner_;
    int spinnerPhase_ = 0;
    bool syncingSelection_ = false;
};

} // namespace vrix
