#include "ui/widgets/segmented_picker.h"

#include "ui/widgets/accessible_click.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace vrix {

namespace {

// A segment: a button of the program's own class, so a screen reader's "Toggle" chooses it
// as a click does (the picker answers clicks).
class SegmentButton : public QToolButton {
    Q_OBJECT
public:
    explicit SegmentButton(QWidget* parent) : QToolButton(parent) {}
};

} // namespace

// In place before the first segment exists.
Q_COREAPP_STARTUP_FUNCTION(installAccessibleClick)

SegmentedPicker::SegmentedPicker(QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(2);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::valueChosen);
}

void SegmentedPicker::addSegment(const QString& text, int value) {
    auto* button = new SegmentButton(this);
    button->setText(text);
    button->setAccessibleName(text);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group_->addButton(button, value);
    row_->addWidget(button);
}

void SegmentedPicker::setValue(int value) {
    const QSignalBlocker blocker(group_);
    QAbstractButton* chosen = group_->button(value);
    if (chosen) {
        chosen->setChecked(true);
        return;
    }
    // No segment for the value: none is selected.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons())
        button->setChecked(false);
    group_->setExclusive(true);
}

int SegmentedPicker::value() const {
    return group_->checkedId();
}

QAbstractButton* SegmentedPicker::segment(int value) const {
    return group_->button(value);
}

} // namespace vrix

#include "segmented_picker.moc"
