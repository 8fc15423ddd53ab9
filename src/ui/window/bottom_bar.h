#pragma once
// The action bar under the list: the target menu and the count of files that cannot be
// converted on the left; the last summary and "Zaduravo", or while a batch runs its progress
// and "Interrompi", on the right. Once stopping is asked for, the button reads "Interruzione…"
// and stays disabled until the started jobs have ended.
#include <QWidget>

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

    // Reads the model again. Changes of the list arrive in bursts (a thumbnail or a status per
    // row); they are gathered into one refresh per event-loop turn. The model keeps the counts,
    // so a refresh costs the same at any length of the list.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRefresh();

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
};

} // namespace vrix
