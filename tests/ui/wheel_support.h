#pragma once
// A turn of the mouse wheel as the windowing system delivers it. QtTest of this Qt offers no
// wheel; the platform plugins hand wheel turns to Qt through QWindowSystemInterface, whose
// header is not installed, so its entry point is declared here. Going through it makes the
// event spontaneous, which is what lets the application pass an unaccepted turn on to the
// parents of the widget under the pointer, exactly as with a real mouse.
#include <QApplication>
#include <QPoint>
#include <QPointF>
#include <QWidget>
#include <QWindow>

class QWindowSystemInterface {
public:
    static bool handleWheelEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                 QPoint pixelDelta, QPoint angleDelta,
                                 Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};

namespace vrix::testing {

// Turns the wheel by notches (one notch is 120 eighths of a degree; positive turns away from
// the user, i.e. up) over the middle of a widget in a shown window, and delivers the turn.
inline void turnWheel(QWidget* over, int notches) {
    QWidget* top = over->window();
    QWindow* window = top->windowHandle();
    const QPoint local = over->mapTo(top, over->rect().center());
    for (int i = 0; i < std::abs(notches); ++i) {
        QWindowSystemInterface::handleWheelEvent(
            window, QPointF(local), QPointF(top->mapToGlobal(local)), QPoint(),
            QPoint(0, notches > 0 ? 120 : -120), Qt::NoModifier, Qt::NoScrollPhase,
            Qt::MouseEventNotSynthesized);
        QApplication::processEvents();
    }
}

} // namespace vrix::testing
