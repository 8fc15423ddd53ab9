/*
 * Builds the modal licence agreement sheet. A header holds the brand lockup, title, caption and
 * document picker; below it are a fixed-height text well with the legal text and the decline and
 * accept buttons. showDocument keeps the picker, the text view's accessible name and its content
 * in step. Accepting writes the current version under the accepted-version key, then accept()
 * closes the dialog; isAccepted compares the stored string with the same constant. Declining emits
 * declined and ends the event loop, while reject and spontaneous closes are swallowed, so only the
 * two buttons end the sheet.
 */
#include "ui/legal/agreement_sheet.h"

#include "app/app_model.h"
#include "app/product_info.h"
#include "localization/lingua.h"
#include "ui/legal/legal_document_picker.h"
#include "ui/legal/legal_text_view.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/capsule_button.h"
#include "ui/widgets/text_roles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vrix {

namespace {

// The text area's backdrop: the text background at half opacity with a line over each edge.
class TextWell : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The Base colour at half opacity fills the well, and faint lines at 15% WindowText run along
    // the top and bottom pixel rows.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor fill = palette().color(QPalette::Base);
        fill.setAlphaF(0.5);
        painter.fillRect(rect(), fill);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.15);
        painter.setPen(line);
        painter.drawLine(0, 0, width(), 0);
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

} // namespace

// The match is exact: a missing key does not equal "2.2", and neither does an older accepted
// version such as "2.1", so both return false and the sheet is shown again.
bool AgreementSheet::isAccepted(const QSettings& store) {
    return store.value(acceptedVersionKey).toString() == QLatin1String(currentVersion);
}

AgreementSheet::AgreementSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    // No close button: the sheet ends only through its two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // With a parent the sheet blocks only that window; without one it blocks the whole
    // application.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedWidth(600);

    // The outer column has no margins so the text well spans the full 600 pixels; the header and
    // button rows carry their own margins.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(24, 24, 24, 24);
    header->setSpacing(10);
    header->addWidget(new BrandLockup(56, this), 0, Qt::AlignHCenter);

    auto* title = new QLabel(Lingua::translate("Prima di iniziare"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    title->setFont(titleFont);
    header->addWidget(title, 0, Qt::AlignHCenter);

    const QString product = QString::fromUtf8(product::title);
    // The product name is joined to the sentence before the call, so translate receives the whole
    // caption as one string.
    auto* caption = new QLabel(
        Lingua::translate(
            product + QStringLiteral(" ") +
            QStringLiteral("lavora solo sul tuo computer. Leggi il contratto di licenza e "
                           "l'informativa sulla privacy.")),
        this);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignHCenter);
    setSecondaryStyle(caption);
    header->addWidget(caption);

    picker_ = makeLegalDocumentPicker(this);
    header->addSpacing(4);
    header->addWidget(picker_, 0, Qt::AlignHCenter);
    column->addLayout(header);

    auto* well = new TextWell(this);
    auto* wellLayout = new QVBoxLayout(well);
    // The 1-pixel top and bottom margins keep the text view from covering the edge lines TextWell
    // paints.
    wellLayout->setContentsMargins(0, 1, 0, 1);
    text_ = new LegalTextView(well);
    wellLayout->addWidget(text_);
    well->setFixedHeight(300);
    column->addWidget(well);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    decline_ = new QPushButton(Lingua::translate("Rifiuta ed esci"), this);
    decline_->setAccessibleName(decline_->text());
    // With autoDefault off, focus on decline does not make it the default, so Return still goes to
    // the accept button.
    decline_->setAutoDefault(false);
    makeCapsule(decline_, CapsuleStyle::bordered, true);
    buttons->addWidget(decline_);
    buttons->addStretch(1);
    accept_ = new QPushButton(Lingua::translate("Accetto"), this);
    accept_->setAccessibleName(accept_->text());
    accept_->setDefault(true); // Return
    makeCapsule(accept_, CapsuleStyle::prominent, true);
    buttons->addWidget(accept_);
    column->addLayout(buttons);

    connect(picker_, &SegmentedPicker::valueChosen, this,
            [this](int value) { showDocument(LegalDocument(value)); });
    connect(accept_, &QPushButton::clicked, this, &AgreementSheet::acceptAgreement);
    connect(decline_, &QPushButton::clicked, this, &AgreementSheet::decline);
    // The sheet opens on the licence; this call also sets the picker, which starts out with no
    // value set by this code.
    showDocument(LegalDocument::eula);
}

// The picker is set here too, not only read, so the constructor's first call and any picker choice
// leave picker, name and text agreeing.
void AgreementSheet::showDocument(LegalDocument document) {
    document_ = document;
    picker_->setValue(int(document));
    text_->setAccessibleName(document == LegalDocument::eula ? Lingua::translate("Licenza d'uso")
                                                             : Lingua::translate("Privacy"));
    text_->setText(renderLegalText(text(document)));
}

// An injected store is synced at once so its reader sees the value; the local default QSettings
// writes its change out when it is destroyed at the end of the block.
void AgreementSheet::acceptAgreement() {
    if (store_) {
        store_->setValue(acceptedVersionKey, QString::fromLatin1(currentVersion));
        store_->sync();
    } else {
        QSettings store;
        store.setValue(acceptedVersionKey, QString::fromLatin1(currentVersion));
    }
    // The dialog is accepted only after the version is stored, so code that sees the Accepted
    // result can rely on the stored value.
    accept();
}

void AgreementSheet::decline() {
    // declined is emitted before the loop is told to exit, so its receivers still run.
    emit declined();
    // Not QApplication::quit(): that asks every window to close first, this sheet included,
    // which refuses (it ends only through its buttons), and the quit would be called off.
    QCoreApplication::exit(0);
}

// QDialog routes Escape here; not calling the base keeps the dialog open and its result unchanged.
void AgreementSheet::reject() {}

void AgreementSheet::closeEvent(QCloseEvent* event) {
    // The window manager's close button or shortcut is refused; closing while the application
    // quits (a programmatic close) goes ahead.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace vrix
