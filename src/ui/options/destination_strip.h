#pragma once
// The row of destination chips with the chosen destination's description. A tap chooses a
// destination (its format and options replace the current ones); a tap on the chosen chip
// goes back to a plain format. The strip shows the model's destination and keeps no state.
#include "model/destination.h"

#include <QAbstractButton>
#include <QWidget>
#include <vector>

class QLabel;

namespace vrix {

class AppModel;

// One chip: the destination's symbol over its short name on a rounded fill, the accent colour
// with white content when selected, a faint grey otherwise.
class DestinationChip : public QAbstractButton {
    Q_OBJECT
public:
    DestinationChip(Destination destination, QWidget* parent = nullptr);
    Destination destination() const { return destination_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Destination destination_;
    bool selected_ = false;
};

class DestinationStrip : public QWidget {
    Q_OBJECT
public:
    explicit DestinationStrip(AppModel& model, QWidget* parent = nullptr);

    const std::vector<DestinationChip*>& chips() const { return chips_; }
    // The chosen destination's sentence under the chips (hidden with no destination).
    QLabel* detailLabel() const { return detail_; }

private:
    void chipTapped(Destination destination);
    void refresh();

    AppModel& model_;
    std::vector<DestinationChip*> chips_;
    QLabel* detail_;
};

} // namespace vrix
