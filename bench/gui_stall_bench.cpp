// How long the GUI thread stalls while a big folder joins the main window's list.
//
//   gui_stall_bench [file count, default 10000] [folder of files to add instead]
//
// A folder of small pictures (and a few text files) is made, the main window is shown, and the
// folder is added through the model. A 1 ms timer probes the event loop throughout: every gap
// between two of its turns is a stretch the window could not react. The run ends when the
// intake has finished and no thumbnail has arrived for a second; then the list is scrolled
// from top to bottom, repainting each step. Prints the longest and 99th-percentile gaps, the
// time to the last row and to the last thumbnail, and the slowest scroll step.
// Run it under QT_QPA_PLATFORM=offscreen (or a virtual X server).
#include "app/detached_model.h"
#include "ui/list/file_list_view.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace vrix;

namespace {

QByteArray pictureBytes(int seed) {
    QImage picture(96, 72, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(seed * 37 % 360, 160, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    return bytes;
}

// count files in nested folders of 500: nineteen pictures for every text file.
void makeFolder(const QString& root, int count) {
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 8; ++i)
        pictures.push_back(pictureBytes(i));
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("%1/parte %2").arg(root).arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(folder);
        const bool text = i % 20 == 19;
        QFile file(QStringLiteral("%1/file %2.%3").arg(folder).arg(i).arg(text ? "txt" : "jpg"));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        if (text)
            file.write("Appunti\n");
        else
            file.write(pictures[std::size_t(i) % pictures.size()]);
    }
}

// CPU time this thread has used: unlike wall time, it does not grow while other processes
// hold the processor, so it shows the window's own work on a busy machine.
qint64 threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double percentile(std::vector<qint64> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(fraction * double(values.size() - 1));
    return double(values[at]) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const int count = arguments.size() > 1 ? arguments[1].toInt() : 10000;
    QString folder = arguments.size() > 2 ? arguments[2] : QString();
    if (folder.isEmpty()) {
        folder = home.path() + QStringLiteral("/files");
        QElapsedTimer making;
        making.start();
        makeFolder(folder, count);
        std::printf("made %d files in %.1f s\n", count, double(making.elapsed()) / 1000);
    }

    DetachedModel detached;
    AppModel& model = detached.model;
    MainWindow window(model);
    window.setFirstRunSheetsEnabled(false);
    window.resize(940, 640);
    window.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    // The probe: a gap is the time between two turns of the event loop.
    std::vector<qint64> gaps;
    std::vector<qint64> cpuGaps;
    qint64 lastCpu = threadCpuNanoseconds();
    qint64 longestEndedAt = 0;
    qint64 longestCpuEndedAt = 0;
    QElapsedTimer clock;
    QElapsedTimer sinceTurn;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        gaps.push_back(sinceTurn.nsecsElapsed());
        if (gaps.back() >= *std::max_element(gaps.begin(), gaps.end()))
            longestEndedAt = clock.elapsed();
        sinceTurn.restart();
        const qint64 cpu = threadCpuNanoseconds();
        cpuGaps.push_back(cpu - lastCpu);
        if (cpuGaps.back() >= *std::max_element(cpuGaps.begin(), cpuGaps.end()))
            longestCpuEndedAt = clock.elapsed();
        lastCpu = cpu;
    });

    qint64 lastRowAt = -1;
    qint64 lastThumbnailAt = -1;
    int thumbnails = 0;
    QObject::connect(&model, &AppModel::intakeFinished, [&] { lastRowAt = clock.elapsed(); });
    QObject::connect(&model, &AppModel::itemChanged, [&](int) {
        ++thumbnails;
        lastThumbnailAt = clock.elapsed();
    });

    clock.start();
    sinceTurn.start();
    lastCpu = threadCpuNanoseconds();
    probe.start();
    model.addFiles({folder});
    // Until the rows are in and the thumbnails have stopped arriving for a second.
    while (lastRowAt < 0 || clock.elapsed() - std::max(lastRowAt, lastThumbnailAt) < 1000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    probe.stop();
    // The last second was idle waiting; its gaps are the probe's own.
    const qint64 stall = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());

    // Scrolling: one repaint per step from the top of the list to its bottom.
    FileListView* list = window.fileList();
    QScrollBar* bar = list->verticalScrollBar();
    const int steps = 200;
    qint64 slowestStep = 0;
    qint64 slowestStepCpu = 0;
    QElapsedTimer step;
    for (int i = 0; i <= steps; ++i) {
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) * i / steps);
        step.start();
        const qint64 cpu = threadCpuNanoseconds();
        list->viewport()->repaint();
        slowestStepCpu = std::max(slowestStepCpu, threadCpuNanoseconds() - cpu);
        slowestStep = std::max(slowestStep, step.nsecsElapsed());
    }

    std::printf("rows: %zu, thumbnail updates: %d\n", model.items().size(), thumbnails);
    std::printf("last row after %.2f s, last thumbnail after %.2f s\n", double(lastRowAt) / 1000,
                double(lastThumbnailAt) / 1000);
    std::printf("event-loop gaps: %zu, longest %.1f ms (ending at %.2f s), 99th percentile "
                "%.2f ms\n",
                gaps.size(), double(stall) / 1e6, double(longestEndedAt) / 1000,
                percentile(gaps, 0.99));
    std::printf("GUI-thread CPU time between turns: longest %.1f ms (ending at %.2f s), 99th "
                "percentile %.2f ms\n",
                percentile(cpuGaps, 1.0), double(longestCpuEndedAt) / 1000,
                percentile(cpuGaps, 0.99));
    std::printf("scroll: slowest repaint of %d steps %.2f ms (%.2f ms of CPU time)\n", steps,
                double(slowestStep) / 1e6, double(slowestStepCpu) / 1e6);
    return 0;
}
