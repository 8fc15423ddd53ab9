/*
 * Runs thumbnail requests on a private thread pool and hands finished images back on the object's
 * thread. A mutex-guarded set of wanted ids links the two sides. Request adds an id and forget
 * removes it. Each job checks the set before decoding and again, on the object's thread, before
 * emitting thumbnailReady.
 */
#include "app/thumbnailer.h"

#include "app/cross_thread.h"
#include "app/pool_wait.h"
#include "app/thumbnail_pictures.h"
#include "platform/files/regular_file.h"
#include "platform/lifetime/stop_signal.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

namespace vrix {

namespace {

// Null for a buffer whose size disagrees with width × height × bands (10 × 10 RGB must hold
// exactly 300 bytes), because the QImage below reads exactly that many.
QImage toQImage(const thumbnail::Pixels& pixels) {
    if (pixels.empty())
        return {};
    const int width = pixels.width;
    const int height = pixels.height;
    const int bands = pixels.bands;
    if (width < 1 || height < 1 || bands < 1 || bands > 4 ||
        pixels.data.size() != static_cast<std::size_t>(width) * height * bands)
        return {};
    if (bands == 2) { // grey and alpha: no QImage format holds it as it is
        QImage result(width, height, QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y) {
            const unsigned char* in = pixels.data.data() + static_cast<std::size_t>(y) * width * 2;
            uchar* out = result.scanLine(y);
            for (int x = 0; x < width; ++x, in += 2, out += 4) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = in[1];
            }
        }
        return result;
    }
    const QImage::Format format = bands == 1   ? QImage::Format_Grayscale8
                                  : bands == 3 ? QImage::Format_RGB888
                                               : QImage::Format_RGBA8888;
    // The QImage only wraps the vector's buffer, so copy() gives it pixels of its own before the
    // Pixels go away. Each row is width × bands bytes, matching the tight packing.
    return QImage(pixels.data.data(), width, height, width * bands, format).copy();
}

} // namespace

Thumbnailer::Thumbnailer(QObject* parent)
    : QObject(parent), pool_(std::make_unique<QThreadPool>()) {
    // Thumbnails must not crowd out a running batch: half the cores at most.
    pool_->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
}

Thumbnailer::~Thumbnailer() {
    // Clearing first drops the queued jobs, so the wait below covers only jobs already running.
    forgetAll();
    pool_->waitForDone();
}

int Thumbnailer::pixelSide(qreal scale) {
    // NaN, infinity, zero or a negative scale counts as 2. Scale 1.5 gives ceil(60) = 60 pixels
    // and scale 2 gives 80.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 2.0;
    return static_cast<int>(std::ceil(drawnSide * scale));
}

qreal Thumbnailer::screenScale() {
    qreal scale = 0;
    // A plain QCoreApplication has no screens to ask, leaving scale 0 and so 2.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        for (const QScreen* screen : QGuiApplication::screens())
            scale = std::max(scale, screen->devicePixelRatio());
    return scale > 0 ? scale : 2.0;
}

void Thumbnailer::request(const QUuid& id, const QString& path, FileKind kind) {
    {
        QMutexLocker guard(&lock_);
        // Marked before the job is queued, so a forget that comes before the job runs makes it
        // return without reading the file.
        wanted_.insert(id);
    }
    const int side = pixelSide(screenScale());
    startIn(*pool_, [this, id, path, kind, side] {
        // Like conversions, thumbnails hear the quit between files.
        if (stopRequested() || !isWanted(id))
            return;
        const QImage image = make(path, kind, side);
        // A failed or stopped job still drops its id, so wanted_ keeps no id that will never be
        // delivered.
        if (image.isNull() || stopRequested()) {
            QMutexLocker guard(&lock_);
            wanted_.remove(id);
            return;
        }
        callOn(this, [this, id, image] {
            // Checked again here, on the GUI thread: the item may have gone meanwhile.
            bool wanted = false;
            {
                QMutexLocker guard(&lock_);
                // remove is true only if the id was still present. A second job for the same id
                // then finds it gone, so each request's item is delivered once.
                wanted = wanted_.remove(id);
            }
            if (wanted)
                emit thumbnailReady(id, image);
        });
    });
}

void Thumbnailer::forget(const QUuid& id) {
    QMutexLocker guard(&lock_);
    wanted_.remove(id);
}

void Thumbnailer::forgetAll() {
    {
        QMutexLocker guard(&lock_);
        wanted_.clear();
    }
    // Drops queued jobs not yet started; running ones go on but find their ids gone.
    pool_->clear();
}

void Thumbnailer::waitForDone() {
    pool_->waitForDone();
    // The results wait as queued calls; on this object's thread they are delivered now.
    if (QThread::currentThread() == thread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool Thumbnailer::waitForRunning(QDeadlineTimer deadline) {
    return waitForPool(*pool_, deadline);
}

bool Thumbnailer::isWanted(const QUuid& id) const {
    QMutexLocker guard(&lock_);
    return wanted_.contains(id);
}

QImage Thumbnailer::make(const QString& path, FileKind kind, int side) {
    // encodeName gives the path's bytes in the local file-name encoding, so non-ASCII names reach
    // the decoders as stored.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    // A pipe, a device or a socket named like a photo would hold the decoder for ever.
    if (isSpecialFile(file))
        return {};
    try {
        switch (kind) {
        case FileKind::image:
            return toQImage(thumbnail::ofImage(file, side, side));
        case FileKind::pdf:
            return toQImage(thumbnail::ofPdfFirstPage(file, side));
        case FileKind::video:
            return toQImage(thumbnail::ofVideo(file, side));
        default:
            return {};
        }
    } catch (const std::exception&) {
        // Whatever a broken file makes a library throw, the item just keeps its icon.
        return {};
    }
}

QImage Thumbnailer::picture(const QString& path, const QSize& bounds) {
    // A zero or negative side returns null without touching the file.
    if (bounds.isEmpty())
        return {};
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    if (isSpecialFile(file))
        return {};
    try {
        return toQImage(thumbnail::ofImage(file, bounds.width(), bounds.height()));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace vrix
