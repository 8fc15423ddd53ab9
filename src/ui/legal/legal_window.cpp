/*
 * Builds the legal window: the brand lockup and document picker in a header, a divider, and the
 * text view filling the rest. The chosen document lives in the model. Choosing a segment only asks
 * the model to change, and refresh, connected to the model's change signal and also run once at
 * construction, brings the picker, the accessible name and the text into line with it.
 */
#include "ui/legal/legal_window.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/legal/legal_document_picker.h"
#include "ui/legal/legal_text_view.h"
#include "ui/widgets/brand.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vrix {

LegalWindow::LegalWindow(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setWindowTitle(Lingua::translate("Licenza e privacy"));
    setMinimumSize(560, 520);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(new BrandLockup(36, this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    picker_ = makeLegalDocumentPicker(this);
    header->addWidget(picker_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    text_ = new LegalTextView(this);
    column->addWidget(text_, 1);

    connect(picker_, &SegmentedPicker::valueChosen, this,
            [this](int value) { model_.setLegalDocument(LegalDocument(value)); });
    connect(&model_, &AppModel::legalDocumentChanged, this, &LegalWindow::refresh);
    refresh();
}

void LegalWindow::refresh() {
    const LegalDocument document = model_.legalDocument();
    picker_->setValue(int(document));
    text_->setAccessibleName(document == LegalDocument::eula ? Lingua::translate("Licenza d'uso")
                                                             : Lingua::translate("Privacy"));
    text_->setText(renderLegalText(text(document)));
}

} // namespace vrix
