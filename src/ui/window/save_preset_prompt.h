#pragma once
// The prompt that names a new preset from the current format and options.
#include <QDialog>

class QLineEdit;

namespace vrix {

class AppModel;

class SavePresetPrompt : public QDialog {
    Q_OBJECT
public:
    explicit SavePresetPrompt(AppModel& model, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    // "Salva": saves under the typed name (the model ignores a blank one) and clears it.
    void save();
    // "Annulla": clears the typed name.
    void cancel();

private:
    AppModel& model_;
    QLineEdit* name_;
};

} // namespace vrix
