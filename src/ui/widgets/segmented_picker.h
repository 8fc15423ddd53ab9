#pragma once
// A segmented picker: side-by-side exclusive buttons, one per choice, each tagged with a value.
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

namespace vrix {

class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(QWidget* parent = nullptr);
    // Adds a segment showing text (already translated) for the value.
    void addSegment(const QString& text, int value);
    // Selects the segment of the value (none when no segment has it) without emitting.
    void setValue(int value);
    // The selected segment's value, or -1.
    int value() const;
    QAbstractButton* segment(int value) const;

signals:
    void valueChosen(int value);

private:
    QHBoxLayout* row_;
    QButtonGroup* group_;
};

} // namespace vrix
