#pragma once
// List thumbnails made off the GUI thread on a small pool of their own.
//
// Images are decoded at a reduced size, upright, in sRGB; PDFs give their first page and videos a
// frame; other kinds, and pipes, devices and sockets of any kind (never opened), get none and keep
// their type icon. Every thumbnail is kept at the size rows draw it, in the screen's pixels:
// the longer side at most 40 points times the screen's scale, which holds a tenth of the
// memory of a fixed 128 pixels on an ordinary screen. Requests are served in order; a request
// whose item was forgotten before its turn is dropped without work, and a result that arrives
// for a forgotten item is never delivered. Once the program quits, no further file is read and
// nothing made after the quit is delivered.
#include "model/file_kind.h"

#include <QDeadlineTimer>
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
    static constexpr int drawnSide = 40; // points: the frame a row draws its thumbnail in

    // The longer side in pixels for a screen of this scale (an unknown scale counts as 2×).
    static int pixelSide(qreal scale);
    // The highest scale among the screens, so a thumbnail stays sharp on any of them; 2 when
    // there is no screen (no GUI, as in tests and benchmarks of the core).
    static qreal screenScale();

    explicit Thumbnailer(QObject* parent = nullptr);
    ~Thumbnailer() override; // waits for the jobs already running

    void request(const QUuid& id, const QString& path, FileKind kind);
    void forget(const QUuid& id);
    // Forgets every item; requests not started yet are dropped from the queue.
    void forgetAll();
    // Blocks until every request made so far is served (tests and shutdown).
    void waitForDone();
    // Waits at most until the deadline for the pool's work to end (after forgetAll, only the
    // requests already started); true when none is left. Results are not delivered here.
    bool waitForRunning(QDeadlineTimer deadline);

    // The thumbnail of one file, its longer side at most side pixels, made on the calling
    // thread; null when there is none.
    static QImage make(const QString& path, FileKind kind, int side);
    // An image file's picture fitted within bounds (never enlarged), upright, in the colours a
    // colour-managed viewer shows (the file's own profile converted to sRGB), made on the
    // calling thread; null when it cannot be read. Thumbnails and the preview show photos so.
    static QImage picture(const QString& path, const QSize& bounds);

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
