#pragma once
// List thumbnails made off the GUI thread on a small pool of their own.
//
// Images are decoded at a reduced size (the longer side at most 128 pixels, upright);
// PDFs give their first page and videos a frame, at 64 points on a 2× screen; other kinds
// get none and keep their type icon. Requests are served in order; a request whose item was
// forgotten before its turn is dropped without work, and a result that arrives for a
// forgotten item is never delivered.
#include "model/file_kind.h"
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>

class QThreadPool;

namespace vrix {

class Thumbnailer : public QObject {
    Q_OBJECT
public:
    static constexpr int imageSize = 128;    // pixels, longer side
    static constexpr int otherSize = 64 * 2; // 64 points at a 2× scale

    explicit Thumbnailer(QObject* parent = nullptr);
    ~Thumbnailer() override; // waits for the jobs already running

    void request(const QUuid& id, const QString& path, FileKind kind);
    void forget(const QUuid& id);
    void forgetAll();
    // Blocks until every request made so far is served (tests and shutdown).
    void waitForDone();

    // The thumbnail of one file, made on the calling thread; null when there is none.
    static QImage make(const QString& path, FileKind kind);

signals:
    // Emitted on the GUI thread.
    void thumbnailReady(const QUuid& id, const QImage& image);

private:
    bool isWanted(const QUuid& id) const;

    std::unique_ptr<QThreadPool> pool_;
    mutable QMutex lock_;
    QSet<QUuid> wanted_;
};

} // namespace vrix
