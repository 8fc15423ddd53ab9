#pragma once
// The empty list's invitation: the brand lockup, "Trascina qui i tuoi file", the buttons for
// the file chooser and the photo picker, the destination strip and the format chips, inside a
// dashed frame that lights up while acceptable files are dragged over the window.
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

class QPushButton;

namespace vrix {

class AppModel;

class DropZoneView : public QWidget {
    Q_OBJECT
public:
    DropZoneView(AppModel& model, const QStringList& chips, QWidget* parent = nullptr);

    void setTargeted(bool targeted);
    bool isTargeted() const { return targeted_; }

signals:
    void chooseRequested();
    void photosRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToHeight();

    bool targeted_ = false;
    qreal emphasis_ = 0; // 0 idle, 1 targeted; animated
    QVariantAnimation animation_;
    class LockupHolder* lockup_;
    QWidget* content_;
};

} // namespace vrix
