#pragma once
// The window that shows the licence agreement and the privacy notice.
#include <QWidget>

namespace vrix {

class AppModel;

class LegalWindow : public QWidget {
    Q_OBJECT
public:
    explicit LegalWindow(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace vrix
