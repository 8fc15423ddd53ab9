/*
 * Constructs the legal window, keeping only a reference to the shared model.
 */
#include "ui/legal_window.h"

namespace vrix {

LegalWindow::LegalWindow(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace vrix
