/*
 * Constructs the destination strip, keeping only a reference to the shared model.
 */
#include "ui/destination_strip.h"

namespace vrix {

DestinationStrip::DestinationStrip(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace vrix
