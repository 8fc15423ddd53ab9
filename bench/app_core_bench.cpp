// The application core under load, measured the way a user feels it:
//   intake  — adding a folder of N files: how long addFiles keeps the GUI thread, the longest
//             stall of the event loop until the items are listed, and the total time;
//   batch   — converting the same photos through the model at several windows, wall time and
//             speed-up over a window of one.
// usage: app_core_bench intake [files=10000]
//        app_core_bench batch <photo folder> [count=64] [format=jpeg] [windows=1,4,8]
#include "app/detached_model.h"
#include "model/enum_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

using namespace vrix;

namespace {

using Harness = DetachedModel;

// The longest gap between two turns of the event loop while `done` is false.
struct StallProbe {
    // Times are nanoseconds since the probe was made; last is the previous tick and longest is the
    // widest gap seen between two ticks.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    // A 1 ms timer can only fire when the event loop turns, so any time the thread stays blocked
    // shows up as one long gap. The first gap is measured from last, which starts at 0, so callers
    // reset last before the part they want to time.
    StallProbe() {
        clock.start();
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        timer.start();
    }
};

// Returns 1 as soon as a file cannot be created, otherwise 0 after printing one line of timings.
int intake(int count) {
    QTemporaryDir folder;
    for (int i = 0; i < count; ++i) {
        // Files are spread over subfolders of 500: i = 1234 lands in d2/nota 1234.txt, so 10000
        // files make d0 to d19.
        QFile file(folder.filePath(QStringLiteral("d%1/nota %2.txt").arg(i / 500).arg(i)));
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("ciao\n");
    }
    Harness harness;
    StallProbe probe;
    // Pending events are drained and last is reset, so setup time is not counted as a stall.
    QCoreApplication::processEvents();
    probe.last = probe.clock.nsecsElapsed();
    QElapsedTimer total;
    total.start();
    harness.model.addFiles({folder.path()});
    // This covers only the time addFiles keeps the caller; the listing goes on while the loop
    // below waits.
    const double callMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    while (harness.model.isIntakeRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double totalMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
    std::printf("intake of %d files: addFiles returned in %.2f ms; listed %zu items after %.1f ms; "
                "longest event-loop stall %.1f ms\n",
                count, callMs, harness.model.items().size(), totalMs,
                static_cast<double>(probe.longest) / 1e6);
    return 0;
}

// Sources are every file of the folder sorted by name, reused in a cycle: with 3 photos and count
// 64, copy i comes from source i % 3.
int batch(const QString& photos, int count, OutputFormat format, const QList<int>& windows) {
    QStringList sources;
    for (const QFileInfo& info : QDir(photos).entryInfoList(QDir::Files, QDir::Name))
        sources << info.filePath();
    if (sources.isEmpty())
        return 1;
    // Set by the first window's run and used as the reference for every speed-up.
    double single = 0;
    for (int window : windows) {
        // Each window gets a fresh folder and a fresh model, so outputs from an earlier window are
        // not in the list.
        QTemporaryDir folder;
        QStringList copies;
        for (int i = 0; i < count; ++i) {
            const QFileInfo source(sources[i % sources.size()]);
            const QString copy = folder.filePath(
                QStringLiteral("%1-%2.%3").arg(i).arg(source.baseName(), source.suffix()));
            QFile::copy(source.filePath(), copy);
            copies << copy;
        }
        Harness harness;
        harness.model.addFiles(copies);
        while (harness.model.isIntakeRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Let the list's thumbnails finish first: they share the cores with the batch.
        QElapsedTimer settle;
        settle.start();
        // A fixed 4 s wait follows the listing, before the timed run.
        while (settle.elapsed() < 4000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ConversionSettings settings = harness.model.settings();
        settings.format = format;
        settings.behavior.maxConcurrent = window;
        settings.behavior.playSound = false;
        harness.model.setSettings(settings);
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        harness.model.convert();
        // How long convert() itself holds the calling thread before returning.
        const double startMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        while (harness.model.isZaduravong())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // Scaled by the window, so a first window other than 1 stands in for a one-at-a-time run:
        // 40 s at window 1 and 12 s at window 4 print a speed-up of 3.33.
        if (window == windows.first())
            single = seconds * window;
        std::printf("window %2d: %d files in %6.2f s (%5.2f files/s), speed-up %.2f, convert() "
                    "%.1f ms, longest GUI stall %.1f ms — %s\n",
                    window, count, seconds, count / seconds, single / seconds, startMs,
                    static_cast<double>(probe.longest) / 1e6,
                    harness.model.lastSummary().value_or(QString()).toUtf8().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 2 && args[1] == QLatin1String("intake"))
        return intake(args.size() >= 3 ? args[2].toInt() : 10000);
    if (args.size() >= 3 && args[1] == QLatin1String("batch")) {
        const int count = args.size() >= 4 ? args[3].toInt() : 64;
        const auto format = args.size() >= 5 ? fromRawValue<OutputFormat>(args[4].toStdString())
                                             : std::optional<OutputFormat>(OutputFormat::jpeg);
        QList<int> windows{1, 4, 8};
        if (args.size() >= 6) {
            windows.clear();
            // A list such as 1,2,4 becomes windows 1, 2 and 4; an entry that is not a number
            // becomes 0.
            for (const QString& each : args[5].split(QLatin1Char(',')))
                windows << each.toInt();
        }
        if (!format)
            return 2;
        return batch(args[2], count, *format, windows);
    }
    std::fprintf(stderr, "usage: app_core_bench intake [files] | batch <photos> [count] "
                         "[format] [windows]\n");
    // Any other command line prints the usage and exits with 2.
    return 2;
}
