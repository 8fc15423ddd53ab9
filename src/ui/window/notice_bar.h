#pragma once
// The banner above the list that shows the model's one-line notice, wrapping as long as it
// needs, with an optional close button.
#include <QWidget>

class QLabel;
class QToolButton;

namespace vrix {

class NoticeBar : public QWidget {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget* parent = nullptr);

    // The text as shown (already in the interface language).
    void setText(const QString& text);
    QString text() const;
    // Without a close action no close button is shown.
    void setClosable(bool closable);

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* icon_;
    QLabel* text_;
    QToolButton* close_;
};

} // namespace vrix
