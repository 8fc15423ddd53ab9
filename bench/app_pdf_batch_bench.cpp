// A mixed batch through the application's model, as the window runs it: whether short items wait
// for a long PDF's pages. The files are copied into a temporary folder (their outputs go beside
// the copies), listed in the order given, converted to the format at the window, and each item's
// seconds from "Zaduravo" to its end are printed: medians of --repeat batches.
//
//   app_pdf_batch_bench [--window N] [--repeat N] [--format png] FILE...
//
// e.g. the corpus' freeculture.pdf, ArabicCIDTrueType.pdf, issue14415.pdf (one page each) and
// sampleWithExifData.png at window 2.
#include "app/detached_model.h"
#include "model/enum_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

using namespace vrix;

namespace {

// Seconds from convert() to each item's end, in list order; empty when the batch went wrong.
std::vector<double> runBatch(const QStringList& files, OutputFormat format, int window) {
    QTemporaryDir folder;
    QStringList copies;
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo source(files[i]);
        const QString copy = folder.filePath(QStringLiteral("%1-%2").arg(i).arg(source.fileName()));
        if (!QFile::copy(source.filePath(), copy))
            return {};
        copies << copy;
    }
    DetachedModel harness;
    harness.model.addFiles(copies);
    while (harness.model.isIntakeRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The list's thumbnails first: they share the cores with the batch.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ConversionSettings settings = harness.model.settings();
    settings.format = format;
    settings.behavior.maxConcurrent = window;
    settings.behavior.playSound = false;
    settings.behavior.revealInFinder = false;
    harness.model.setSettings(settings);

    std::map<QString, double> ended; // by path
    QElapsedTimer clock;
    clock.start();
    harness.model.convert();
    while (harness.model.isZaduravong()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        for (const FileItem& item : harness.model.items())
            if (item.status.isFinished() && !ended.contains(item.path))
                ended[item.path] = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    }
    std::vector<double> seconds;
    for (const FileItem& item : harness.model.items()) {
        if (item.status.kind != FileItemStatus::Kind::done) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(item.path), qPrintable(item.status.text));
            return {};
        }
        seconds.push_back(ended.contains(item.path)
                              ? ended[item.path]
                              : static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    return seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    int window = 2;
    int repeat = 3;
    OutputFormat format = OutputFormat::png;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--window") && i + 1 < args.size()) {
            window = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) {
            repeat = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--format") && i + 1 < args.size()) {
            const auto chosen = fromRawValue<OutputFormat>(args[++i].toStdString());
            if (!chosen)
                return 2;
            format = *chosen;
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: app_pdf_batch_bench [--window N] [--repeat N] [--format F] "
                             "FILE...\n");
        return 2;
    }
    std::vector<std::vector<double>> runs(static_cast<std::size_t>(files.size()));
    for (int run = 0; run < repeat; ++run) {
        const auto seconds = runBatch(files, format, window);
        if (seconds.size() != static_cast<std::size_t>(files.size()))
            return 1;
        for (std::size_t i = 0; i < seconds.size(); ++i)
            runs[i].push_back(seconds[i]);
    }
    std::printf("window %d, medians of %d batches: seconds from the start to each item's end\n",
                window, repeat);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::sort(runs[i].begin(), runs[i].end());
        std::printf("%-32s %8.3f   (runs: %.3f to %.3f)\n",
                    qPrintable(QFileInfo(files[static_cast<int>(i)]).fileName()),
                    runs[i][runs[i].size() / 2], runs[i].front(), runs[i].back());
    }
    return 0;
}
