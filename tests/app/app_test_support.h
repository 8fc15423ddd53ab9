#pragma once
// A model over a temporary store, with recording desktop services and a scripted folder
// panel, for tests of the application core without a window.
#include "app/app_model.h"
#include "app/folder_access.h"
#include "app/folder_panel.h"
#include "support/recording_desktop_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace vrix::testing {

// Answers every panel with a fixed choice and remembers what it was asked.
class ScriptedFolderPanel : public FolderPanel {
public:
    QStringList run(const FolderPanelRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    std::vector<FolderPanelRequest> requests;
    QStringList answer; // empty: the user cancels
};

// Makes the program believe it runs in a sandbox, or not, for as long as it lives. Outside
// one is only possible where the tests themselves do not run in a Flatpak.
class SandboxScope {
public:
    explicit SandboxScope(bool sandboxed) {
        if (sandboxed)
            qputenv("APP_SANDBOX_CONTAINER_ID", "vrix-test");
        else
            qunsetenv("APP_SANDBOX_CONTAINER_ID");
    }
    ~SandboxScope() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }
    SandboxScope(const SandboxScope&) = delete;
    SandboxScope& operator=(const SandboxScope&) = delete;
    static bool canLeave() { return !QFile::exists(QStringLiteral("/.flatpak-info")); }
};

// One QCoreApplication for the whole test program, made before anything reads the
// temporary, runtime or downloads folders, which all point into a folder of this run.
inline QCoreApplication& testApplication() {
    static QTemporaryDir home;
    static std::unique_ptr<QCoreApplication> app = [] {
        qputenv("HOME", home.path().toUtf8());
        qputenv("TMPDIR", (home.path() + QStringLiteral("/tmp")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        // The runtime folder is private to its user, as the session makes it.
        QDir().mkpath(home.path() + QStringLiteral("/run"));
        QFile::setPermissions(home.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toUtf8());
        QDir().mkpath(home.path() + QStringLiteral("/tmp"));
        QDir().mkpath(home.path() + QStringLiteral("/Downloads"));
        static int argc = 1;
        static char name[] = "app_test";
        static char* argv[] = {name, nullptr};
        auto made = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("VrixTest"));
        QCoreApplication::setApplicationName(QStringLiteral("app_test"));
        return made;
    }();
    return *app;
}

// Runs the event loop until the condition holds; false after the timeout.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 30000) {
    testApplication();
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct ModelFixture {

    // A model over the store as it is now; the previous one (if any) is destroyed first.
    AppModel& makeModel() {
        current.reset();
        access.reset();
        access = std::make_unique<FolderAccess>(*store, &panel);
        current = std::make_unique<AppModel>(*store, desktop, *access, panel);
        return *current;
    }

    // Adds the files and waits until they are in the list.
    void add(const QStringList& paths) {
        current->addFiles(paths);
        ASSERT_TRUE(waitUntil([&] { return !current->isIntakeRunning(); }));
    }

    void convertAndWait() {
        current->convert();
        ASSERT_TRUE(waitUntil([&] { return !current->isZaduravong(); }));
    }

    QString file(const QString& name) const { return folder.filePath(name); }

    QString writeImage(const QString& name, int width = 64, int height = 48) const {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, (x * y) % 256));
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString writeText(const QString& name, const QByteArray& bytes = "ciao\n") const {
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    // First: the application (and the temporary folder it points to) before any member.
    bool ready = (testApplication(), true);
    QTemporaryDir folder;
    QTemporaryDir storeFolder;
    std::unique_ptr<QSettings> store = std::make_unique<QSettings>(
        storeFolder.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
    RecordingDesktopServices desktop;
    ScriptedFolderPanel panel;
    std::unique_ptr<FolderAccess> access;
    std::unique_ptr<AppModel> current;
};

} // namespace vrix::testing
