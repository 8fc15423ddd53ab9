#pragma once
// The main window: title and subtitle, toolbar, the file list or the drop zone, the notice
// bar, the bottom bar, and the options inspector column.
#include <QMainWindow>

namespace vrix {

class AppModel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace vrix
