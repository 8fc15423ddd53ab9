/*
 * Constructs the agreement dialog; it keeps only the model reference and builds no widgets.
 */
#include "ui/agreement_sheet.h"

namespace vrix {

AgreementSheet::AgreementSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {}

} // namespace vrix
