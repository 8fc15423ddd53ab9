#pragma once
// A quick look at one file: a picture, the first page of a PDF, the start of a text, or the
// file's icon and name for anything else. Pictures show the colours a colour-managed viewer
// shows, converted from the file's own profile to sRGB. The file is read off the GUI thread.
// Space or Escape closes it.
#include <QDialog>
#include <QImage>

class QLabel;
class QStackedWidget;
class QPlainTextEdit;

namespace vrix {

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // Shows the file; a file that cannot be shown gets its icon and name.
    void showFile(const QString& path);
    const QString& path() const { return path_; }

    // What a preview of the file holds, made on any thread.
    struct Content {
        QImage image; // a picture or a PDF page, when there is one
        QString text; // the start of a text file, when there is one
    };
    static Content load(const QString& path, const QSize& bounds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(const QString& path, const Content& content);
    void fitImage();

    QString path_;
    quint64 request_ = 0;
    QImage image_;
    QStackedWidget* pages_;
    QLabel* picture_;
    QPlainTextEdit* text_;
    QLabel* fallback_;
};

} // namespace vrix
