#pragma once
// The window that shows the licence agreement or the privacy notice, as chosen in the model,
// with a picker to switch between them.
#include <QWidget>

namespace vrix {

class AppModel;
class LegalTextView;
class SegmentedPicker;

class LegalWindow : public QWidget {
    Q_OBJECT
public:
    explicit LegalWindow(AppModel& model, QWidget* parent = nullptr);

    SegmentedPicker* documentPicker() const { return picker_; }
    LegalTextView* textView() const { return text_; }

private:
    void refresh();

    AppModel& model_;
    SegmentedPicker* picker_;
    LegalTextView* text_;
};

} // namespace vrix
