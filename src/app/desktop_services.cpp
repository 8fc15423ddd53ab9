/*
 * Puts the program on the desktop: a launcher badge sent as a session-bus D-Bus signal, a
 * file-manager ShowItems call that falls back to opening the first file's folder, files opened
 * through QDesktopServices, and sounds. Sounds queue on a one-thread pool that owns a libcanberra
 * context opened at the first sound, so the GUI thread never waits on the sound server.
 */
#include "app/desktop_services.h"

#include "app/cross_thread.h"
#include "app/pool_wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QVariantMap>
#include <atomic>
#include <canberra.h>

namespace vrix {

namespace {

// Path and interface of the launcher-entry signal; applicationUri names the desktop entry whose
// icon carries the badge.
const QString launcherPath = QStringLiteral("/com/canonical/unity/launcherentry/vrix_converter");
const QString launcherInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString applicationUri = QStringLiteral("application://vrix-converter.desktop");

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// Long enough for a file manager that is started on demand to answer.
constexpr int fileManagerTimeoutMs = 10000;

// The fallback when no file manager takes the call: for "/home/u/a.pdf" it opens "/home/u".
void openFolderOf(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

const char* eventId(SystemSound sound) {
    switch (sound) {
    case SystemSound::complete:
        return "complete";
    case SystemSound::warning:
        return "dialog-warning";
    }
    return "complete";
}

// Atomic because tests set it from their thread while the sound thread reads it; nullptr plays
// through libcanberra.
std::atomic<SoundPlayer> soundPlayer{nullptr};

} // namespace

void setSoundPlayerForTesting(SoundPlayer player) {
    soundPlayer = player;
}

// libcanberra may take a while to reach the sound server, and may find none: it is opened and
// played on a thread of its own, one sound at a time, so the GUI thread never waits on it.
struct SystemDesktopServices::Sounds {
    // One thread at most, so plays run one after another and context and unavailable are only
    // touched by one play at a time.
    Sounds() { worker.setMaxThreadCount(1); }
    // Queued sounds are dropped and the playing one awaited before the context is destroyed, so no
    // play uses a destroyed context.
    ~Sounds() {
        worker.clear();
        worker.waitForDone();
        if (context != nullptr)
            ca_context_destroy(context);
    }

    // Worker thread only.
    void play(const char* id) {
        if (const SoundPlayer player = soundPlayer) {
            player(id);
            return;
        }
        if (unavailable)
            return;
        if (context == nullptr) {
            if (ca_context_create(&context) != CA_SUCCESS) {
                context = nullptr;
                unavailable = true;
                return;
            }
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Vrix Converter",
                                    CA_PROP_APPLICATION_ID, "vrix-converter", nullptr);
            // An open failure keeps the created context, which the destructor destroys;
            // unavailable stops later sounds from retrying.
            if (ca_context_open(context) != CA_SUCCESS) {
                unavailable = true;
                return;
            }
        }
        // A missing sound or a busy device just plays nothing.
        ca_context_play(context, 0, CA_PROP_EVENT_ID, id, nullptr);
    }

    QThreadPool worker;
    ca_context* context = nullptr;
    bool unavailable = false;
};

SystemDesktopServices::SystemDesktopServices() : sounds_(std::make_unique<Sounds>()) {}

SystemDesktopServices::~SystemDesktopServices() = default;

void SystemDesktopServices::setBadge(std::optional<int> count) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update =
        QDBusMessage::createSignal(launcherPath, launcherInterface, QStringLiteral("Update"));
    // An empty count sends count 0 with count-visible false; a count of 3 sends count 3, visible.
    const QVariantMap properties{
        {QStringLiteral("count"), QVariant::fromValue<qint64>(count.value_or(0))},
        {QStringLiteral("count-visible"), count.has_value()},
    };
    update << applicationUri << properties;
    bus.send(update);
}

void SystemDesktopServices::revealInFileManager(const QList<QString>& paths) {
    if (paths.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolderOf(paths.first());
        return;
    }
    // Absolute file URLs of every path; the empty string after them is the call's second argument.
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
    QDBusMessage showItems = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, fileManagerService, QStringLiteral("ShowItems"));
    showItems << uris << QString();
    // Asynchronous, so a slow or missing file manager never holds up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(showItems, fileManagerTimeoutMs));
    // Copied for the lambda: on a failed or timed-out call only the first path's folder opens, and
    // the watcher deletes itself either way.
    const QString first = paths.first();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [first](QDBusPendingCallWatcher* call) {
                         if (call->isError())
                             openFolderOf(first);
                         call->deleteLater();
                     });
}

void SystemDesktopServices::openWithDefaultApplication(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SystemDesktopServices::playSound(SystemSound sound) {
    const char* id = eventId(sound);
    Sounds* sounds = sounds_.get();
    // id points to a string literal, and the Sounds object outlives its queued tasks because its
    // destructor waits for the pool.
    startIn(sounds->worker, [sounds, id] { sounds->play(id); });
}

bool SystemDesktopServices::waitForSounds(QDeadlineTimer deadline) {
    // Dropped first, so only the sound already playing can hold up the wait.
    sounds_->worker.clear();
    return waitForPool(sounds_->worker, deadline);
}

bool SystemDesktopServices::isApplicationActive() const {
    // applicationState is only asked of a GUI application; a core-only process reports inactive.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void SystemDesktopServices::requestAttention() {
    if (attention_)
        attention_();
}

} // namespace vrix
