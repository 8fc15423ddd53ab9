#pragma once
// The settings window and its tabs.
#include <QWidget>

namespace vrix {

class AppModel;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace vrix
