// What a very long list costs: the memory its thumbnails hold, and how long the bottom bar
// takes to refresh while a batch runs over it.
//
//   gui_long_list_bench [file count, default 20000] [photo width, default 800]
//
// The list is made of one 4:3 photo hard-linked under many names (so the folder takes
// no room) and one text file in twenty, which cannot become JPEG. Once every photo has its
// thumbnail, the thumbnails' bytes are summed. Then a JPEG batch is started over the list and,
// while it runs, the bar is refreshed repeatedly: mean and slowest refresh are printed, then the
// same while idle. Run under QT_QPA_PLATFORM=offscreen; QT_SCALE_FACTOR=2 gives a 2× screen.
#include "app/detached_model.h"
#include "ui/window/bottom_bar.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace vrix;

namespace {

QByteArray photoBytes(int width) {
    QImage picture(width, width * 3 / 4, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    return bytes;
}

// Photos as hard links of one file, in folders of 500; every twentieth file is text.
bool makeFolder(const QString& root, int count, int width, int& photos) {
    const QString original = root + QStringLiteral("/originale.jpg");
    QFile file(original);
    if (!file.open(QIODevice::WriteOnly) || file.write(photoBytes(width)) < 0)
        return false;
    file.close();
    photos = 0;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/lista/parte %2").arg(root).arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(folder);
        if (i % 20 == 19) {
            QFile text(QStringLiteral("%1/nota %2.txt").arg(folder).arg(i));
            if (!text.open(QIODevice::WriteOnly))
                return false;
            text.write("Appunti\n");
            continue;
        }
        const QString name = QStringLiteral("%1/foto %2.jpg").arg(folder).arg(i);
        if (::link(QFile::encodeName(original).constData(), QFile::encodeName(name).constData()) !=
            0)
            return false;
        ++photos;
    }
    return true;
}

struct Timing {
    double mean = 0;
    double slowest = 0;
};

Timing timeRefreshes(BottomBar& bar, int rounds) {
    QElapsedTimer clock;
    double total = 0;
    double slowest = 0;
    for (int i = 0; i < rounds; ++i) {
        clock.start();
        bar.refresh();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        total += ms;
        slowest = std::max(slowest, ms);
    }
    return {total / rounds, slowest};
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const int count = arguments.size() > 1 ? arguments[1].toInt() : 20000;
    const int width = arguments.size() > 2 ? std::max(arguments[2].toInt(), 16) : 800;
    int photos = 0;
    if (!makeFolder(home.path(), count, width, photos)) {
        std::fprintf(stderr, "could not make the files\n");
        return 1;
    }

    DetachedModel detached;
    AppModel& model = detached.model;
    BottomBar bar(model);
    int thumbnails = 0;
    QObject::connect(&model, &AppModel::itemChanged, [&](int row) {
        if (!model.items()[static_cast<std::size_t>(row)].thumbnail.isNull())
            ++thumbnails;
    });
    QElapsedTimer clock;
    clock.start();
    model.addFiles({home.path() + QStringLiteral("/lista")});
    while (model.isIntakeRunning() || (thumbnails < photos && clock.elapsed() < 600000))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    qint64 bytes = 0;
    int held = 0;
    QSize largest;
    for (const FileItem& item : model.items()) {
        if (item.thumbnail.isNull())
            continue;
        ++held;
        bytes += item.thumbnail.sizeInBytes();
        if (item.thumbnail.width() * item.thumbnail.height() > largest.width() * largest.height())
            largest = item.thumbnail.size();
    }
    const qreal scale = QGuiApplication::primaryScreen() != nullptr
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 0;
    std::printf("rows: %zu (%d photos), screen scale %.2f, thumbnails after %.1f s\n",
                model.items().size(), photos, scale, static_cast<double>(clock.elapsed()) / 1000);
    std::printf("thumbnail memory: %d thumbnails, largest %dx%d, %.1f MB (%.1f KB a row)\n", held,
                largest.width(), largest.height(), static_cast<double>(bytes) / 1e6,
                held > 0 ? static_cast<double>(bytes) / held / 1e3 : 0.0);

    ConversionSettings settings = model.settings();
    settings.format = OutputFormat::jpeg;
    settings.behavior.maxConcurrent = 1;
    settings.behavior.playSound = false;
    model.setSettings(settings);
    model.convert();
    QApplication::processEvents();
    const Timing running = timeRefreshes(bar, 200);
    model.stop();
    while (model.isZaduravong())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const Timing idle = timeRefreshes(bar, 200);
    std::printf("bottom bar refresh at %zu rows: during a batch %.3f ms (slowest %.3f ms), idle "
                "%.3f ms (slowest %.3f ms)\n",
                model.items().size(), running.mean, running.slowest, idle.mean, idle.slowest);
    return 0;
}
