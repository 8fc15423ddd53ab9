#pragma once
// Keeps the mouse wheel for scrolling. Over a picker, slider or spin box that the user has not
// given focus (by a click or the keyboard), the wheel scrolls whatever holds the control instead
// of changing its value; once the control has focus the wheel changes it as usual. Installed
// once on a window or a scrolling column, it covers every such control inside, also the ones
// added later.
#include <QObject>
#include <QPointer>

class QWidget;

namespace vrix {

class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Guards the controls inside root for as long as root lives (the guard is its child).
    static WheelGuard* install(QWidget* root);
    // Whether the widget is a control the wheel would change: a picker, slider or spin box (a
    // scroll bar is not: the wheel is what it is for).
    static bool guards(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QWidget* root);
    bool inside(const QObject* object) const;

    QPointer<QWidget> root_;
};

} // namespace vrix
