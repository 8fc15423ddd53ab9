#pragma once
// The first-run offer to authorise folders: why the program needs them, the folders granted
// so far, and "Più tardi", "Scegli cartelle…" / "Aggiungi altre…" and "Fatto".
#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vrix {

class FolderAccess;

class FolderWelcomeSheet : public QDialog {
    Q_OBJECT
public:
    explicit FolderWelcomeSheet(FolderAccess& access, QWidget* parent = nullptr);

signals:
    void done();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void refresh();

    FolderAccess& access_;
    QWidget* folderList_;
    QVBoxLayout* folderLayout_;
    QPushButton* later_;
    QPushButton* choose_;
    QPushButton* finish_;
};

} // namespace vrix
