/*
 * Loads a preview of one file on the global thread pool and shows it on one of three stacked
 * pages: a picture, a read-only text, or the file's themed icon with its name and size in a
 * tooltip. load tries the ways of getting an image first (PDF first page, Thumbnailer::picture for
 * images, then Qt's image readers) and only after those the first 64 KB of a plain text. An empty
 * Content leads to the icon page. showFile stamps each load with a counter and holds the window
 * through a QPointer, so only the latest result reaches a window that still exists.
 */
#include "ui/window/preview_window.h"

#include "app/byte_count.h"
#include "app/cross_thread.h"
#include "app/thumbnailer.h"
#include "model/file_kind.h"
#include "platform/files/regular_file.h"
#include "ui/widgets/user_text.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QThreadPool>
#include <QVBoxLayout>

namespace vrix {

namespace {

// At most 65,536 bytes of a text file are decoded for the preview.
constexpr qint64 textPreviewBytes = 64 * 1024;

// Renders page 0 to fit inside bounds with its aspect kept: a 595×842-point page in 1600×1600
// bounds becomes about 1131×1600. It returns a null image on a load error, an empty document, a
// zero-sized page or a failed render.
QImage firstPdfPage(const QString& path, const QSize& bounds) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    const QSizeF page = document.pagePointSize(0);
    if (page.isEmpty())
        return {};
    const QSize size = page.scaled(QSizeF(bounds), Qt::KeepAspectRatio).toSize();
    QImage rendered = document.render(0, size);
    if (rendered.isNull())
        return {};
    // Pages are drawn on white, like paper.
    QImage paper(rendered.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, rendered);
    return paper;
}

} // namespace

// Each step that yields an image returns at once. The PDF branch returns even when rendering
// failed, so a PDF never reaches the other readers or the text step.
PreviewWindow::Content PreviewWindow::load(const QString& path, const QSize& bounds) {
    Content content;
    // A pipe, a device or a socket is shown by its icon: reading it could wait for ever.
    if (isSpecialFile(QFile::encodeName(path).toStdString()))
        return content;
    // QMimeDatabase's default matching looks at both the file name and its contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.inherits(QStringLiteral("application/pdf"))) {
        content.image = firstPdfPage(path, bounds);
        return content;
    }
    // Photos are shown as a colour-managed viewer shows them, their own profile converted to
    // sRGB; Qt's readers take what libvips cannot read.
    if (fileKind(QFile::encodeName(path).toStdString()) == FileKind::image) {
        content.image = Thumbnailer::picture(path, bounds);
        if (!content.image.isNull())
            return content;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QSize original = reader.size();
        // Images are only ever scaled down: a 4000×3000 photo is read at 1600×1200, and an 800×600
        // one is read at its own size.
        if (original.isValid() &&
            (original.width() > bounds.width() || original.height() > bounds.height()))
            reader.setScaledSize(original.scaled(bounds, Qt::KeepAspectRatio));
        content.image = reader.read();
        // An image with no valid colour space is left as it is; any profile other than sRGB is
        // converted in place.
        const QColorSpace space = content.image.colorSpace();
        if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
            content.image.convertToColorSpace(QColorSpace::SRgb);
        if (!content.image.isNull())
            return content;
    }
    // Only reached when no image came out. If the file cannot be opened, text stays null, which
    // present treats as no text.
    if (type.inherits(QStringLiteral("text/plain"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QStringDecoder decode(QStringDecoder::Utf8);
            content.text = decode(file.read(textPreviewBytes));
        }
    }
    return content;
}

// present switches pages by widget, not by index. WA_DeleteOnClose deletes the dialog when it is
// closed, which is what empties any QPointer to it, including the guard used in showFile.
PreviewWindow::PreviewWindow(QWidget* parent)
    : QDialog(parent), pages_(new QStackedWidget(this)), picture_(new QLabel(pages_)),
      text_(new QPlainTextEdit(pages_)), fallback_(new QLabel(pages_)) {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    picture_->setAlignment(Qt::AlignCenter);
    // A 1×1 minimum lets the label shrink below its pixmap's size, so shrinking the window still
    // reaches fitImage with a smaller size.
    picture_->setMinimumSize(1, 1);
    text_->setReadOnly(true);
    // With no focus on the text view, key presses reach the dialog's keyPressEvent, so Space and
    // Escape close it even while text is shown.
    text_->setFocusPolicy(Qt::NoFocus);
    fallback_->setAlignment(Qt::AlignCenter);
    fallback_->setWordWrap(true);
    fallback_->setTextFormat(Qt::PlainText);
    pages_->addWidget(picture_);
    pages_->addWidget(text_);
    pages_->addWidget(fallback_);
}

void PreviewWindow::showFile(const QString& path) {
    path_ = path;
    // The window title is the file's name, as it is.
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(literalWindowTitle(name));
    setAccessibleName(name);
    // Incrementing before the load starts makes any earlier load stale. If showFile runs twice,
    // the first callback sees request 1 against request_ 2 and is dropped.
    const quint64 request = ++request_;
    const QSize bounds = QSize(1600, 1600);
    QPointer<PreviewWindow> self(this);
    // load touches no widget, so it can run on the pool. callOn hands the result back to the
    // application object's thread, and self is null there if the window has been deleted in the
    // meantime.
    startIn(*QThreadPool::globalInstance(), [self, path, bounds, request] {
        Content content = load(path, bounds);
        callOn(qApp, [self, path, content = std::move(content), request] {
            PreviewWindow* window = self.data();
            if (window != nullptr && window->request_ == request)
                window->present(path, content);
        });
    });
}

// An image wins over text. Text counts whenever it is not null, even when empty. Otherwise the
// icon page shows the MIME type's icon, or the generic text icon when the theme lacks it.
void PreviewWindow::present(const QString& path, const Content& content) {
    image_ = content.image;
    if (!image_.isNull()) {
        pages_->setCurrentWidget(picture_);
        fitImage();
    } else if (!content.text.isNull()) {
        text_->setPlainText(content.text);
        pages_->setCurrentWidget(text_);
    } else {
        const QFileInfo info(path);
        const QIcon icon = QIcon::fromTheme(QMimeDatabase().mimeTypeForFile(path).iconName(),
                                            QIcon::fromTheme(QStringLiteral("text-x-generic")));
        fallback_->setPixmap(icon.pixmap(128, 128));
        fallback_->setToolTip(
            literalToolTip(info.fileName() + QStringLiteral("\n") + formatByteCount(info.size())));
        pages_->setCurrentWidget(fallback_);
    }
}

// Scaling always starts from the stored full image_, never from the previous pixmap, so repeated
// resizes lose no quality. A 400×300 label at ratio 2 asks for an image that fits 800×600.
void PreviewWindow::fitImage() {
    if (image_.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        image_.scaled(picture_->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    picture_->setPixmap(pixmap);
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitImage();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // Space closes the dialog as well as Escape. Any other key keeps QDialog's own handling.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vrix
