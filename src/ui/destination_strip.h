#pragma once
// The row of destination chips with the chosen destination's description.
#include <QWidget>

namespace vrix {

class AppModel;

class DestinationStrip : public QWidget {
    Q_OBJECT
public:
    explicit DestinationStrip(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace vrix
