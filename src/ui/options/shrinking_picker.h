#pragma once
// A picker for the inspector's narrow column. In a row it keeps the room its longest choice
// needs while the title beside it can wrap instead; in a row too narrow even then it takes
// less and shows the chosen text shortened with an ellipsis. So a larger desktop font or a
// wider scroll bar narrows the picker instead of pushing the form past the column's edge.
#include <QComboBox>

namespace vrix {

class ShrinkingPicker : public QComboBox {
    Q_OBJECT
public:
    explicit ShrinkingPicker(QWidget* parent = nullptr);

    // The chosen text as drawn at the current width.
    QString shownText() const;

protected:
    bool event(QEvent* event) override; // a shortened text shows whole as the tooltip
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vrix
