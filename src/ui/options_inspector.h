#pragma once
// The options inspector: every option of the chosen format and destination, bound to the model.
#include <QWidget>

namespace vrix {

class AppModel;

class OptionsInspector : public QWidget {
    Q_OBJECT
public:
    explicit OptionsInspector(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace vrix
