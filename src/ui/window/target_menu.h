#pragma once
// The pull-down that picks where the files go (a destination) or what they become (a format).
// Its label shows the current target; the current one carries the only checkmark.
#include <QToolButton>

class QMenu;

namespace vrix {

class AppModel;

class TargetMenu : public QToolButton {
    Q_OBJECT
public:
    explicit TargetMenu(AppModel& model, QWidget* parent = nullptr);

    // Rebuilds the entries from the model (also done each time the menu opens).
    void rebuildMenu();
    QMenu* entries() const { return menu_; }

    QSize sizeHint() const override;

private:
    void updateLabel();

    AppModel& model_;
    QMenu* menu_;
};

} // namespace vrix
