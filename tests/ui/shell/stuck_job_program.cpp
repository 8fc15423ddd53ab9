// The program with a batch job that cannot hear the stop, run by the quit test in a process of
// its own: the process has to end by itself. Given a file and a settings folder, it runs the
// program's own loop, adds the file, converts it with a job that writes part of its output (to
// the hidden staging file a real job writes to) and then never returns, changes a setting and
// chooses "Esci" once the job is stuck. Prints "stuck" when it quits with the job stuck.
#include "app/app_model.h"
#include "app/batch_run.h"
#include "engine/atomic_write.h"
#include "ui/shell/application.h"
#include "ui/shell/launch_request.h"
#include "ui/shell/menu_commands.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace vrix;

namespace {

std::atomic<bool> jobStuck{false};

// Writes its output as a real job does, then hangs as a library call that never returns would,
// deaf to the stop.
JobOutcome stuckJob(const BatchJob& job, const ConversionSettings&, const QString&) {
    const std::filesystem::path source(job.path.toStdString());
    writeFileAtomically(source.parent_path() / (source.stem().string() + ".jpg"),
                        [](const std::filesystem::path& staging) {
                            std::ofstream(staging) << "la prima parte";
                            jobStuck = true;
                            for (;;)
                                std::this_thread::sleep_for(std::chrono::hours(1));
                            return true;
                        });
    return {job.id, FileItemStatus::waiting()};
}

MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    // The store of the test that runs this program.
    QCoreApplication::setOrganizationName(QStringLiteral("VrixShellTest"));
    QCoreApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLocal8Bit(argv[2]));
    setJobRunnerForTesting(&stuckJob);

    LaunchRequest request;
    request.files = {QString::fromLocal8Bit(argv[1])};
    bool started = false;
    bool quit = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        AppModel* model = AppModel::shared();
        if (model == nullptr || quit)
            return;
        if (!started) {
            if (model->items().empty() || model->isIntakeRunning())
                return;
            ConversionSettings settings = model->settings();
            settings.format = OutputFormat::jpeg;
            settings.output.destination = DestinationMode::sameFolder;
            settings.behavior.playSound = false;
            model->setSettings(settings);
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
        commands->action(AppCommands::Command::quit)->trigger();
    });
    driver.start(10);
    return runProgram(request);
}
