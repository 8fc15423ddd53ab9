#pragma once
// Bringing a window forward for a request from a later launch. The desktop does not raise a
// running program for it, and compositors refuse focus to a program that asks on its own: the
// launch's activation token is the permission. On Wayland it goes with the activation request
// (Qt reads it from XDG_ACTIVATION_TOKEN); on X11 it is a startup id, whose launch time lets
// the window manager give focus and whose "remove" message ends the launcher's busy feedback.
#include <QString>

class QWidget;

namespace vrix {

// Shows the window, restores it when minimized (keeping it maximized if it was), raises it
// and asks for focus with the token (which may be empty).
void bringForward(QWidget* window, const QString& activationToken);

} // namespace vrix
