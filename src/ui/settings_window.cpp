/*
 * Constructs the settings window and keeps a reference to the application model it is given.
 */
#include "ui/settings_window.h"

namespace vrix {

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace vrix
