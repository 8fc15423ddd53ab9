#include "ui/shell/application.h"

#include "app/app_model.h"
#include "app/cross_thread.h"
#include "app/desktop_services.h"
#include "app/folder_access.h"
#include "app/pool_wait.h"
#include "engine/staging_names.h"
#include "platform/lifetime/staging_registry.h"
#include "ui/shell/app_windows.h"
#include "ui/shell/file_dialog_folder_panel.h"
#include "ui/shell/launch_request.h"
#include "ui/shell/settings_file.h"
#include "ui/shell/single_instance.h"
#include "ui/widgets/accessible_click.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/contrast_style.h"
#include "ui/widgets/symbols.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThreadPool>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <system_error>
#include <thread>

namespace vrix {
namespace {

// How long a quit waits for running work to hear the stop: with the settings written after
// it, the process ends within two seconds of "Esci".
int quitGraceMilliseconds = 1500;

AbandonedWorkHandler abandonedWorkHandler = nullptr;

// The program's folder among the user's state: $XDG_STATE_HOME, else ~/.local/state.
std::filesystem::path stateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QFile::encodeName(QDir::cleanPath(base) + QStringLiteral("/vrix-converter"))
        .toStdString();
}

// What the running work staged is recorded for the next start, and what earlier runs that
// crashed or were killed left is removed: off this thread, as a folder it lies in may not answer.
void startStagingRecord() {
    const std::filesystem::path folder = stateFolder();
    recordStagingIn(folder);
    startIn(*QThreadPool::globalInstance(),
            [folder] { removeStagingOfEndedRuns(folder, isOwnStagingPath); });
}

// The removal of what abandoned work staged, at the forced end. A staging file may lie in a
// network folder that stopped answering (the likeliest reason work could not hear the stop): the
// removal runs on a thread of its own, and the process waits for it a few seconds at most. Local
// files take a moment.
void removeListedStagingBeforeTheEnd() {
    try {
        std::packaged_task<void()> removal(removeListedStaging);
        std::future<void> removed = removal.get_future();
        std::thread(std::move(removal)).detach();
        removed.wait_for(std::chrono::seconds(5));
    } catch (const std::system_error&) {
        removeListedStaging(); // no thread to be had
    }
}

// A flush of every stream would wait for each one's lock, held for ever by a thread stuck in a
// read (a photo's metadata on a network folder that stopped answering). Only the standard streams
// can hold output of ours, and each is flushed only when no thread holds it.
void flushStandardStreams() {
    for (std::FILE* stream : {stdout, stderr}) {
        if (::ftrylockfile(stream) == 0) {
            ::fflush_unlocked(stream);
            ::funlockfile(stream);
        }
    }
}

} // namespace

void setQuitGraceForTesting(int milliseconds, AbandonedWorkHandler handler) {
    quitGraceMilliseconds = milliseconds;
    abandonedWorkHandler = handler;
}

int runApplication(int argc, char* argv[]) {
    const QString activationToken = launchActivationToken();
    QApplication app(argc, argv);
    // Before anything reads the settings store or translates a text: both go by these names.
    QApplication::setOrganizationName(QStringLiteral("Vrix"));
    QApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    QApplication::setApplicationVersion(appVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("vrix-converter"));
    useSettingsFolder(standardSettingsFolder());

    LaunchRequest request =
        parseLaunchArguments(QApplication::arguments().mid(1), QDir::currentPath());
    request.activationToken = activationToken;
    return runProgram(request);
}

int runProgram(const LaunchRequest& request) {
    SingleInstance instance(QDBusConnection::sessionBus());
    if (!instance.listen() && SingleInstance::handOver(request, QDBusConnection::sessionBus()))
        return 0;
    startStagingRecord();

    // Before the first widget: Qt keeps the accessible form it first makes for a widget.
    installAccessibleClick();
    installContrastStyle();
    setUpIconTheme();
    QApplication::setWindowIcon(applicationIcon());

    QSettings store;
    FileDialogFolderPanel panel;
    // Resolves the stored folder bookmarks before any window asks for them.
    FolderAccess folderAccess(store, &panel);
    FolderAccess::setShared(&folderAccess);
    SystemDesktopServices desktop;
    AppModel model(store, desktop, folderAccess, panel);
    AppModel::setShared(&model);

    AppWindows windows(model);
    desktop.setAttentionHandler([&windows] {
        if (QWidget* main = windows.window(QLatin1String(AppWindows::mainID)))
            QApplication::alert(main);
    });
    QObject::connect(&instance, &SingleInstance::openFilesRequested, &windows,
                     &AppWindows::openDocuments);
    QObject::connect(&instance, &SingleInstance::convertFilesRequested, &windows,
                     &AppWindows::receiveServices);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &windows, &AppWindows::reopen);

    windows.open(QLatin1String(AppWindows::mainID));
    if (request.services)
        windows.receiveServices(request.files);
    else if (!request.files.isEmpty())
        windows.openDocuments(request.files);

    const int status = QApplication::exec();
    // Quitting. The window is gone; the process must follow within moments, whatever runs.
    instance.release();
    model.stopForQuit();
    // Work hears the stop between units; work that cannot (a library call that never returns,
    // a network folder that stopped answering) must not hold the process. After a short grace
    // the settings are written and the process ends where it stands, without the destructors
    // that would wait for it. What such work staged (every output gets its name only once
    // whole) is listed, and removed right before the end.
    const QDeadlineTimer grace(quitGraceMilliseconds);
    bool ended = model.waitForWork(grace);
    ended = desktop.waitForSounds(grace) && ended;
    if (!waitForPool(*QThreadPool::globalInstance(), grace) || !ended) {
        store.sync();
        removeListedStagingBeforeTheEnd();
        flushStandardStreams();
        if (abandonedWorkHandler != nullptr)
            abandonedWorkHandler(status);
        std::_Exit(status);
    }
    removeListedStaging();
    AppModel::setShared(nullptr);
    FolderAccess::setShared(nullptr);
    return status;
}

} // namespace vrix
