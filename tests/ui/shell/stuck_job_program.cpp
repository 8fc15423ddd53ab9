// The program with work that cannot hear the stop, run by the quit test in a process of its own:
// the process has to end by itself. Given files, a settings folder and what gets stuck, it runs
// the program's own loop, adds the files, converts them, and once the work is stuck changes a
// setting and chooses "Esci". Prints "stuck" when it quits with the work stuck. What gets stuck:
// - "write": a job that writes part of its output to the hidden staging file a real job writes
//   to, then never returns;
// - "clean": a real clean copy, midway through its hidden copy, in a read that never returns;
// - "merge": a real merge into one PDF, with a page made in its scratch folder;
// - "read": a job in a read through stdio that never returns (a photo's metadata on a network
//   folder that stopped answering), holding its stream's lock;
// - "sound": the sound that ends the batch, on a sound server that never answers;
// - "kill": as "write", but the program does not quit: it waits to be killed;
// - "start": nothing is stuck; the next start after a kill adds nothing and quits once its
//   window shows, with all the time its work needs (the clean-up after the killed run).
#include "app/app_model.h"
#include "app/batch_run.h"
#include "app/desktop_services.h"
#include "engine/atomic_write.h"
#include "platform/lifetime/stop_signal.h"
#include "ui/shell/application.h"
#include "ui/shell/launch_request.h"
#include "ui/shell/menu_commands.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace vrix;

namespace {

std::atomic<bool> jobStuck{false};

[[noreturn]] void hangForEver() {
    jobStuck = true;
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Writes its output as a real job does, then hangs as a library call that never returns would,
// deaf to the stop.
JobOutcome stuckJob(const BatchJob& job, const ConversionSettings&, const QString&) {
    const std::filesystem::path source(job.path.toStdString());
    writeFileAtomically(source.parent_path() / (source.stem().string() + ".jpg"),
                        [](const std::filesystem::path& staging) -> bool {
                            std::ofstream(staging) << "la prima parte";
                            hangForEver();
                        });
    return {job.id, FileItemStatus::waiting()};
}

// Reads from a pipe nobody writes to, through stdio, as a library would read a file that
// stopped answering. The stream is locked before the job counts as stuck.
JobOutcome stuckReader(const BatchJob& job, const ConversionSettings&, const QString&) {
    int ends[2];
    if (::pipe(ends) == 0) {
        if (std::FILE* stream = ::fdopen(ends[0], "r")) {
            ::flockfile(stream);
            jobStuck = true;
            ::getc_unlocked(stream);
        }
    }
    hangForEver();
    return {job.id, FileItemStatus::waiting()};
}

MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// True once a hidden file below the folder holds data.
bool hiddenFileHasData(const QString& folder) {
    QDirIterator files(folder, {QStringLiteral(".*")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        if (files.nextFileInfo().size() > 0)
            return true;
    return false;
}

// True once a scratch folder of a merge in the temporary folder holds a page.
bool scratchFolderHasAPage() {
    QDirIterator folders(QDir::tempPath(), {QStringLiteral("vrix-*")}, QDir::Dirs);
    while (folders.hasNext())
        if (!QDir(folders.next()).entryList(QDir::Files).isEmpty())
            return true;
    return false;
}

// The real work hangs at a check of the stop, off the window's thread, once it is midway.
void hangRealWorkOnceMidway(std::function<bool()> midway) {
    requestStopWhenForTesting([midway = std::move(midway)] {
        if (QThread::currentThread() != qApp->thread() && midway())
            hangForEver();
        return false;
    });
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString stuck = QString::fromLocal8Bit(argv[3]);
    // The store of the test that runs this program.
    QCoreApplication::setOrganizationName(QStringLiteral("VrixShellTest"));
    QCoreApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLocal8Bit(argv[2]));
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (stuck == QLatin1String("write") || stuck == QLatin1String("kill"))
        setJobRunnerForTesting(&stuckJob);
    if (stuck == QLatin1String("read"))
        setJobRunnerForTesting(&stuckReader);
    if (stuck == QLatin1String("clean"))
        hangRealWorkOnceMidway([folder] { return hiddenFileHasData(folder); });
    if (stuck == QLatin1String("merge"))
        hangRealWorkOnceMidway(scratchFolderHasAPage);
    if (stuck == QLatin1String("sound"))
        setSoundPlayerForTesting([](const char*) { hangForEver(); });
    const bool start = stuck == QLatin1String("start");
    if (start)
        setQuitGraceForTesting(600000, [](int) { std::_Exit(3); });

    LaunchRequest request;
    if (!start)
        request.files = {QString::fromLocal8Bit(argv[1])};
    for (int i = 4; i < argc; ++i)
        request.files << QString::fromLocal8Bit(argv[i]); // more files for the merge
    bool started = false;
    bool quit = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        AppModel* model = AppModel::shared();
        if (model == nullptr || quit)
            return;
        if (start) {
            MainWindow* main = mainWindow();
            if (auto* commands = main ? main->findChild<AppCommands*>() : nullptr) {
                quit = true;
                commands->action(AppCommands::Command::quit)->trigger();
            }
            return;
        }
        if (!started) {
            if (model->items().empty() || model->isIntakeRunning())
                return;
            if (model->items().size() != static_cast<std::size_t>(request.files.size()))
                return;
            ConversionSettings settings = model->settings();
            settings.format =
                stuck == QLatin1String("merge") ? OutputFormat::pdfMerged : OutputFormat::jpeg;
            settings.output.destination = DestinationMode::sameFolder;
            settings.output.suffix.clear(); // stored by the run before
            settings.behavior.playSound = stuck == QLatin1String("sound");
            model->setSettings(settings);
            // The destination is stored: a run before this one may have left one.
            model->setDestination(stuck == QLatin1String("clean")
                                      ? std::optional<Destination>(Destination::clean)
                                      : std::nullopt);
            model->convert();
            started = true;
            return;
        }
        MainWindow* main = mainWindow();
        auto* commands = main ? main->findChild<AppCommands*>() : nullptr;
        if (!jobStuck || commands == nullptr)
            return;
        quit = true;
        // Made just before the quit: stored only if the quit writes the settings.
        ConversionSettings settings = model->settings();
        settings.output.suffix = "-salvato";
        model->setSettings(settings);
        std::puts("stuck");
        std::fflush(stdout);
        if (stuck != QLatin1String("kill"))
            commands->action(AppCommands::Command::quit)->trigger();
    });
    driver.start(10);
    return runProgram(request);
}
