#pragma once
// The action bar under the list: the target menu and the count of files that cannot be
// converted on the left; the last summary and "Zaduravo", or while a batch runs its progress
// and "Interrompi", on the right.
#include "app/file_item.h"

#include <QWidget>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vrix {

class AppModel;
class ElidedLabel;
class TargetMenu;

class BottomBar : public QWidget {
    Q_OBJECT
public:
    explicit BottomBar(AppModel& model, QWidget* parent = nullptr);

    // Reads the model again. Changes of the list arrive in bursts; they are gathered into
    // one refresh per event-loop turn, since the counts walk the whole list.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh();
    // Thumbnails change rows far more often than statuses do; only a status change can move
    // the counts, so rows remember the status they had at the last refresh.
    void rowChanged(int row);
    void rememberStatuses();

    AppModel& model_;
    TargetMenu* targetMenu_;
    QLabel* incompatibleIcon_;
    QLabel* incompatible_;
    QWidget* running_;
    QProgressBar* progress_;
    QLabel* counter_;
    QPushButton* stop_;
    ElidedLabel* summary_;
    QPushButton* convert_;
    bool refreshPending_ = false;
    std::vector<FileItemStatus::Kind> statuses_;
};

} // namespace vrix
