#pragma once
// The "Peso" section of the inspector: a switch for a per-file size limit and, while it is on,
// the menu of limits and a short explanation. The limit is written only through
// AppModel::setMaxKB.
#include "ui/widgets/grouped_form.h"

#include <QString>
#include <array>

class QCheckBox;
class QComboBox;

namespace vrix {

class AppModel;

// "512 KB", "1 MB", "1.5 MB": kilobytes below 1024 as KB, whole multiples of 1024 as whole MB,
// anything else as MB with one decimal and a point whatever the locale.
QString formatKilobytes(long long kilobytes);

class SizeLimitSection : public FormSection {
    Q_OBJECT
public:
    // The limits offered, in kilobytes.
    static constexpr std::array<long long, 7> limits{512, 1024, 2048, 3072, 5120, 10240, 20480};

    explicit SizeLimitSection(AppModel& model, QWidget* parent = nullptr);

    QCheckBox* limitSwitch() const { return switch_; }
    QComboBox* limitPicker() const { return picker_; }
    QWidget* pickerRow() const { return pickerRow_; }
    QWidget* noteRow() const { return noteRow_; }

    // Shows the model's limit.
    void refresh();

private:
    void switchToggled(bool on);
    void limitChosen(int index);

    AppModel& model_;
    QCheckBox* switch_;
    QComboBox* picker_;
    QWidget* pickerRow_;
    QWidget* noteRow_;
};

} // namespace vrix
