#pragma once
// The segmented picker of the two legal documents: "Licenza d'uso" and "Privacy", 240 wide,
// its hidden label "Documento" kept as its accessible name.
#include "app/legal_document.h"
#include "ui/widgets/segmented_picker.h"

namespace vrix {

SegmentedPicker* makeLegalDocumentPicker(QWidget* parent = nullptr);

} // namespace vrix
