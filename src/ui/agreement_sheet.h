#pragma once
// The first-run licence agreement sheet: accept stores the version, decline quits.
#include <QDialog>

namespace vrix {

class AppModel;

class AgreementSheet : public QDialog {
    Q_OBJECT
public:
    explicit AgreementSheet(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

} // namespace vrix
