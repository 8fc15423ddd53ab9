#pragma once
// What assistive technology does to a button does what a click does. Qt's own accessible
// button only flips a checkable button's state when a screen reader "toggles" it, without the
// click that our controls act on (a destination chip, a segment of a picker); for every button
// class of this program the accessible default action is a click instead.
class QAbstractButton;

namespace vrix {

// Installs, once per process, the accessible form of this program's own button classes: the
// name and the checked state of the button, and a default action ("Toggle" when it is
// checkable, else "Press") that clicks it. Qt's own button classes, and buttons that open a
// menu, keep Qt's form. Qt keeps the interface it first makes for a widget (setting a button's
// text or name already makes one), so this runs before any widget exists: the program calls
// it at start, and each file defining such a button registers it to run when the application
// object is made, for programs that build widgets without that start (tests, tools).
void installAccessibleClick();

} // namespace vrix
