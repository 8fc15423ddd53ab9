#include "ui/widgets/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace vrix {

namespace {

// A wheel turned over a control with wheel focus gives it focus before anyone sees the event;
// such a control would then take the very turn meant for the column. Click and Tab still focus.
void dropWheelFocus(QWidget* control) {
    if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

WheelGuard::WheelGuard(QWidget* root) : QObject(root), root_(root) {
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (guards(widget))
            dropWheelFocus(widget);
    // On the application: the one place that sees the controls created after this point as
    // they are polished, and every wheel event before the control under the pointer takes it.
    qApp->installEventFilter(this);
}

WheelGuard* WheelGuard::install(QWidget* root) {
    return new WheelGuard(root);
}

bool WheelGuard::guards(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(object) != nullptr ||
           (qobject_cast<const QAbstractSlider*>(object) != nullptr &&
            qobject_cast<const QScrollBar*>(object) == nullptr);
}

bool WheelGuard::inside(const QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && root_ != nullptr && root_->isAncestorOf(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        if (guards(watched) && inside(watched))
            dropWheelFocus(static_cast<QWidget*>(watched));
        return false;
    case QEvent::Wheel:
        if (guards(watched) && inside(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Handled here and left unaccepted: the application passes the turn on to the
            // control's parents, up to the scrolling area.
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace vrix
