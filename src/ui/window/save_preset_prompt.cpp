/*
 * Asks for the name of a new preset in a window-modal dialog and passes it to the model. The Save
 * button calls save, which hands the typed text to AppModel::savePreset and clears the field, and
 * only then accepts. A rejection clears the field through cancel. Whichever way the dialog ends,
 * finished sets the model's showSavePreset flag back to false, so the model follows the dialog
 * closing.
 */
#include "ui/window/save_preset_prompt.h"

#include "app/app_model.h"
#include "localization/lingua.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vrix {

SavePresetPrompt::SavePresetPrompt(AppModel& model, QWidget* parent)
    : QDialog(parent), model_(model), name_(new QLineEdit(this)) {
    // The prompt's title is the same in every language.
    setWindowTitle(QStringLiteral("Salva preset"));
    // Window-modal: only the parent window is blocked while the prompt is open.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(340);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Salva preset"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* message = new QLabel(
        Lingua::translate(
            "Formato e opzioni attuali saranno disponibili con un clic dal menu Preset."),
        this);
    message->setWordWrap(true);
    layout->addWidget(message);
    const QString label = Lingua::translate("Nome del preset");
    name_->setPlaceholderText(label);
    name_->setAccessibleName(label);
    layout->addWidget(name_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save =
        buttons->addButton(Lingua::translate("Salva"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(Lingua::translate("Annulla"), QDialogButtonBox::RejectRole);
    save->setAccessibleName(save->text());
    cancel->setAccessibleName(cancel->text());
    // As the default button, Save is what Return triggers in the name field.
    save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        this->save();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Tied to the dialog's rejected signal rather than to the Cancel button, so Escape and closing
    // the window clear the field too.
    connect(this, &QDialog::rejected, this, [this] { this->cancel(); });
    connect(this, &QDialog::finished, this, [this] { model_.setShowSavePreset(false); });
}

void SavePresetPrompt::save() {
    model_.savePreset(name_->text());
    name_->clear();
}

void SavePresetPrompt::cancel() {
    name_->clear();
}

} // namespace vrix
