/*
 * Creates the two-segment picker whose segment values are the LegalDocument integers, so callers
 * can cast valueChosen straight back to a document.
 */
#include "ui/legal/legal_document_picker.h"

#include "localization/lingua.h"

namespace vrix {

SegmentedPicker* makeLegalDocumentPicker(QWidget* parent) {
    auto* picker = new SegmentedPicker(parent);
    picker->addSegment(Lingua::translate("Licenza d'uso"), int(LegalDocument::eula));
    picker->addSegment(Lingua::translate("Privacy"), int(LegalDocument::privacy));
    picker->setAccessibleName(Lingua::translate("Documento"));
    picker->setFixedWidth(240);
    return picker;
}

} // namespace vrix
