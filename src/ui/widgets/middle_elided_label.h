#pragma once
// A one-line label that shortens its text to the width it gets by dropping the middle, so a
// path keeps its beginning and its end ("/home/anna/…/Fatture").
#include <QLabel>

namespace vrix {

class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vrix
