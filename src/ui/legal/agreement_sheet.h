#pragma once
// The licence agreement sheet shown before first use: both legal texts to read, "Accetto" to
// go on and "Rifiuta ed esci" to quit. It cannot be dismissed any other way (no close button,
// Escape does nothing). Accepting stores the agreement version, then the dialog is accepted;
// declining stores nothing and ends the program's event loop at once.
#include "app/legal_document.h"

#include <QDialog>
#include <QSettings>

class QPushButton;

namespace vrix {

class AppModel;
class LegalTextView;
class SegmentedPicker;

class AgreementSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* acceptedVersionKey = "legal.eulaAcceptedVersion";
    // The agreement version the user accepts now; a different stored version asks again.
    static constexpr const char* currentVersion = "2.2";
    // True when the store holds the current version as accepted.
    static bool isAccepted(const QSettings& store);

    explicit AgreementSheet(AppModel& model, QWidget* parent = nullptr);

    // Where the accepted version is stored; the application's settings when not set.
    void setStore(QSettings* store) { store_ = store; }

    SegmentedPicker* documentPicker() const { return picker_; }
    LegalTextView* textView() const { return text_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* declineButton() const { return decline_; }
    LegalDocument document() const { return document_; }

    // Escape and the window's close control do nothing: the sheet ends only through its
    // buttons.
    void reject() override;

signals:
    void declined();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showDocument(LegalDocument document);
    void acceptAgreement();
    void decline();

    AppModel& model_;
    QSettings* store_ = nullptr;
    LegalDocument document_ = LegalDocument::eula;
    SegmentedPicker* picker_;
    LegalTextView* text_;
    QPushButton* accept_;
    QPushButton* decline_;
};

} // namespace vrix
