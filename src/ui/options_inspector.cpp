/*
 * Holds only a reference to the model, which must outlive it.
 */
#include "ui/options_inspector.h"

namespace vrix {

OptionsInspector::OptionsInspector(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace vrix
