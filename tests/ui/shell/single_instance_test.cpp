// One running instance: the launch arguments, the hand-over over the session bus, and what
// the running program does with each way files arrive.
#include "localization/lingua.h"
#include "ui/shell/app_windows.h"
#include "ui/shell/single_instance.h"
#include "ui/shell_test_support.h"
#include "ui/ui_test_model.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

// What a running program answered before launches sent their activation token.
class OlderInstance : public QObject {
    Q_OBJECT
public:
    // Each call received, in arrival order, with its paths joined by spaces. A whole sequence can
    // then be compared in a single QCOMPARE.
    QStringList calls;
public slots:
    // Q_SCRIPTABLE together with ExportScriptableSlots at registration makes these slots callable
    // methods on the bus. They take the paths only, with no token argument.
    Q_SCRIPTABLE void OpenFiles(const QStringList& paths) {
        calls << QStringLiteral("OpenFiles ") + paths.join(QLatin1Char(' '));
    }
    Q_SCRIPTABLE void ConvertFiles(const QStringList& paths) {
        calls << QStringLiteral("ConvertFiles ") + paths.join(QLatin1Char(' '));
    }
    Q_SCRIPTABLE void Reopen() { calls << QStringLiteral("Reopen"); }
};

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;

private slots:
    // Starts the shell with the code "it", so the window titles checked below are the translated
    // ones and not the English ones.
    void initTestCase() { startShellTest(QStringLiteral("it"), settings_); }

    // Each row gives the raw arguments, the absolute files expected and whether the services flag
    // is set. The working folder is /home/u, so "../b/c.pdf" resolves to /home/b/c.pdf.
    void launchArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("services");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << false;
        QTest::newRow("relative and absolute")
            << QStringList{"a.jpg", "../b/c.pdf", "/tmp/d.png"}
            << QStringList{"/home/u/a.jpg", "/home/b/c.pdf", "/tmp/d.png"} << false;
        // A file URL becomes a local path with its percent escapes decoded: %20 turns into a
        // space.
        QTest::newRow("file URL") << QStringList{"file:///tmp/Foto%20di%20Roma.jpg"}
                                  << QStringList{"/tmp/Foto di Roma.jpg"} << false;
        QTest::newRow("services") << QStringList{"--services", "x.txt"}
                                  << QStringList{"/home/u/x.txt"} << true;
        // Arguments that start with "-" and remote URLs are dropped, and only "b.jpg" becomes a
        // file.
        QTest::newRow("options and remote locations are not files")
            << QStringList{"-reverse", "https://example.com/a.jpg", "b.jpg"}
            << QStringList{"/home/u/b.jpg"} << false;
        // After "--" every argument is a file name, so "--services" here does not set the services
        // flag.
        QTest::newRow("after --, names that look like options")
            << QStringList{"--", "--services", "-x.jpg"}
            << QStringList{"/home/u/--services", "/home/u/-x.jpg"} << false;
    }
    void launchArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(bool, services);
        // The working folder is passed in explicitly, so the expected paths do not depend on the
        // test process's own directory.
        const LaunchRequest request = parseLaunchArguments(arguments, QStringLiteral("/home/u"));
        QCOMPARE(request.files, files);
        QCOMPARE(request.services, services);
    }

    void laterLaunchHandsItsFilesOver() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "needs a session bus (dbus-run-session)");
        // No instance yet: the launch runs on its own.
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                               QStringLiteral("later-launch"));
        // The request is files, services flag and token. With no one holding the name, handOver
        // returns false and the launch has to run on its own.
        QVERIFY(!SingleInstance::handOver({{"/tmp/a.jpg"}, false, {}}, client));

        SingleInstance running(bus);
        QVERIFY(running.listen());
        SingleInstance second(client);
        // The second instance uses the separate "later-launch" connection, so it is a different
        // bus client and cannot take the name that running already holds.
        QVERIFY(!second.listen()); // the name is taken

        QSignalSpy opened(&running, &SingleInstance::openFilesRequested);
        QSignalSpy services(&running, &SingleInstance::convertFilesRequested);
        QSignalSpy reopened(&running, &SingleInstance::reopenRequested);
        // How each hand-over is routed: files without services raise openFilesRequested; the
        // services flag raises convertFilesRequested, even with no files; no files and no services
        // raise reopenRequested. The token arrives as the signal's second argument.
        QVERIFY(
            SingleInstance::handOver({{"/tmp/a.jpg", "/tmp/b c.pdf"}, false, "gettone-1"}, client));
        QVERIFY(SingleInstance::handOver({{"/tmp/d.png"}, true, "gettone-2"}, client));
        QVERIFY(SingleInstance::handOver({{}, true, {}}, client));
        QVERIFY(SingleInstance::handOver({{}, false, "gettone-3"}, client));
        // Only the last hand-over's signal is waited for. The earlier ones are expected to have
        // arrived already, because they were sent in order on the same connection.
        QTRY_COMPARE(reopened.count(), 1);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened[0][0].toStringList(), (QStringList{"/tmp/a.jpg", "/tmp/b c.pdf"}));
        QCOMPARE(opened[0][1].toString(), QStringLiteral("gettone-1"));
        QCOMPARE(services.count(), 2);
        QCOMPARE(services[0][0].toStringList(), QStringList{"/tmp/d.png"});
        QCOMPARE(services[0][1].toString(), QStringLiteral("gettone-2"));
        QCOMPARE(services[1][0].toStringList(), QStringList{});
        // A hand-over with no token delivers an empty string.
        QCOMPARE(services[1][1].toString(), QString());
        QCOMPARE(reopened[0][0].toString(), QStringLiteral("gettone-3"));

        // An older launch sends no token: each method still answers.
        for (const char* method : {"OpenFiles", "ConvertFiles", "Reopen"}) {
            // A raw call with only the method name and the paths, built the way a launch without a
            // token would send it.
            QDBusMessage call = QDBusMessage::createMethodCall(
                SingleInstance::serviceName, SingleInstance::objectPath,
                SingleInstance::interfaceName, QLatin1String(method));
            // Reopen takes no arguments; the other two methods take the list of paths.
            if (QLatin1String(method) != QLatin1String("Reopen"))
                call << QStringList{"/tmp/e.jpg"};
            // BlockWithGui keeps the event loop running while it waits. The instance answering is
            // in this same process, so a wait that ran no events could never receive the reply.
            QCOMPARE(client.call(call, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
        }
        QTRY_COMPARE(reopened.count(), 2);
        QCOMPARE(opened.count(), 2);
        // A tokenless OpenFiles still raises the signal, with an empty token.
        QCOMPARE(opened[1][1].toString(), QString());
        QCOMPARE(services.count(), 3);

        // A program that quits gives the name up at once: the next launch becomes the running
        // instance while the first one may still be ending.
        running.release();
        // Once running has released the name, the second instance can take it straight away.
        QVERIFY(second.listen());
        second.release();
        // Drops the named connection, so later tests can open "later-launch" again from a fresh
        // start.
        QDBusConnection::disconnectFromBus(QStringLiteral("later-launch"));
    }

    // A running program from before the token knows only the methods without it: a later
    // launch with a token still hands its files over.
    void aLaunchWithATokenReachesAnOlderRunningProgram() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        OlderInstance older;
        // Registering the service needs the name to be free, so it relies on the previous test
        // having released it.
        QVERIFY(bus.registerService(SingleInstance::serviceName));
        QVERIFY(bus.registerObject(SingleInstance::objectPath, SingleInstance::interfaceName,
                                   &older, QDBusConnection::ExportScriptableSlots));
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                               QStringLiteral("later-launch"));
        QVERIFY(SingleInstance::handOver({{"/tmp/a.jpg"}, false, "gettone"}, client));
        QVERIFY(SingleInstance::handOver({{}, false, "gettone"}, client));
        // The tokenless program answers OpenFiles and Reopen, so the hand-over with a token must
        // fall back to those methods.
        QTRY_COMPARE(older.calls, (QStringList{"OpenFiles /tmp/a.jpg", "Reopen"}));
        QDBusConnection::disconnectFromBus(QStringLiteral("later-launch"));
        // Unregistering frees the path and the name for the next test's listen().
        bus.unregisterObject(SingleInstance::objectPath);
        bus.unregisterService(SingleInstance::serviceName);
    }

    // Files opened from the file manager while the program runs behind other windows: the
    // open main window comes forward, restored from the taskbar, and no window is made.
    void openWithBringsTheOpenMainWindowForwardAndMakesNone() {
        UiTestModel t;
        AppWindows windows(t.model);
        SingleInstance running(QDBusConnection::sessionBus());
        QVERIFY(running.listen());
        // Hand-overs from the bus go straight to openDocuments, as in the running program.
        QObject::connect(&running, &SingleInstance::openFilesRequested, &windows,
                         &AppWindows::openDocuments);
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                               QStringLiteral("later-launch"));
        // The file does not exist, yet intake still finishes. This test only checks windows.
        const QString missing = t.dir.filePath(QStringLiteral("missing.jpg"));
        QSignalSpy intake(&t.model, &AppModel::intakeFinished);

        // No main window: the files are added and none is made.
        const int before = int(QApplication::topLevelWidgets().size());
        QVERIFY(SingleInstance::handOver({{missing}, false, "gettone"}, client));
        // The signal may already have fired before wait() is called, so the count is checked
        // first.
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QCOMPARE(windows.window(QStringLiteral("main")), nullptr);
        QCOMPARE(int(QApplication::topLevelWidgets().size()), before);

        windows.open(QStringLiteral("main"));
        QWidget* main = windows.window(QStringLiteral("main"));
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Maximized and then minimized, so the check below shows that the window returns to its
        // maximized state and not to a normal size.
        main->setWindowState(Qt::WindowMaximized);
        main->showMinimized();
        QTRY_VERIFY(main->isMinimized());
        const int withMain = int(QApplication::topLevelWidgets().size());
        QVERIFY(SingleInstance::handOver({{missing}, false, "gettone"}, client));
        // The state change is applied by the window system later, so the test retries until it
        // shows.
        QTRY_VERIFY(!main->isMinimized());
        QVERIFY(main->isVisible());
        QVERIFY(main->isMaximized());
        QCOMPARE(windows.window(QStringLiteral("main")), main);
        // Bringing the window forward must not add a top-level widget.
        QCOMPARE(int(QApplication::topLevelWidgets().size()), withMain);
        QDBusConnection::disconnectFromBus(QStringLiteral("later-launch"));
    }

    void openWithAddsWithoutOpeningAWindow() {
        UiTestModel t;
        AppWindows windows(t.model);
        QStringList requests;
        // The recorder stands in for the opener, so any request to open a window would show up in
        // requests.
        t.model.openWindowByID = [&requests](const QString& id) { requests << id; };
        QSignalSpy intake(&t.model, &AppModel::intakeFinished);
        windows.openDocuments({t.dir.filePath(QStringLiteral("missing.jpg"))});
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QVERIFY(requests.isEmpty());
    }

    void servicesAddOpenTheMainWindowAndComeForward() {
        UiTestModel t;
        AppWindows windows(t.model);
        QFile file(t.dir.filePath(QStringLiteral("photo.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("sample");
        file.close();

        // Before the main window was ever shown: the files are added, no window opens.
        QSignalSpy intake(&t.model, &AppModel::intakeFinished);
        // The main window has never been shown, so the files are added to the model and no window
        // is made.
        windows.receiveServices({file.fileName()});
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QCOMPARE(int(t.model.items().size()), 1);
        QCOMPARE(windows.window(QStringLiteral("main")), nullptr);

        QStringList requests;
        t.model.openWindowByID = [&requests](const QString& id) { requests << id; };
        // A services hand-over with no files asks for the main window through the opener.
        windows.receiveServices({});
        QCOMPARE(requests, QStringList{"main"});
    }

    void reopenOnlyWithoutVisibleWindows() {
        UiTestModel t;
        AppWindows windows(t.model);
        QStringList requests;
        t.model.openWindowByID = [&requests](const QString& id) { requests << id; };
        // With no visible top-level widget, reopen asks for "main".
        windows.reopen();
        QCOMPARE(requests, QStringList{"main"});
        QWidget visible;
        visible.show();
        // Any visible top-level widget, even one unrelated to the program, keeps reopen from
        // asking again, so requests still holds one entry.
        windows.reopen();
        QCOMPARE(requests, QStringList{"main"});
    }

    void oneWindowPerIdAndTheOpenerInstalledByTheMainWindow() {
        UiTestModel t;
        AppWindows windows(t.model);
        // The model's opener stays empty until the main window is made and installs it.
        QVERIFY(!t.model.openWindowByID);
        windows.open(QStringLiteral("legal"));
        QWidget* legal = windows.window(QStringLiteral("legal"));
        QVERIFY(legal != nullptr);
        QCOMPARE(legal->size(), QSize(680, 760));
        QCOMPARE(legal->windowTitle(), QStringLiteral("Licenza e privacy"));
        // Opening an id that is already open returns the same window. An unknown id makes no
        // window.
        windows.open(QStringLiteral("legal"));
        QCOMPARE(windows.window(QStringLiteral("legal")), legal);
        windows.open(QStringLiteral("nothing"));
        QCOMPARE(windows.window(QStringLiteral("nothing")), nullptr);

        windows.open(QStringLiteral("main"));
        QWidget* main = windows.window(QStringLiteral("main"));
        QVERIFY(main != nullptr);
        QCOMPARE(main->size(), QSize(940, 640));
        QCOMPARE(main->windowTitle(), QStringLiteral("Vrix Converter"));
        QVERIFY(bool(t.model.openWindowByID));
        // Opening "settings" through the installed opener goes through AppWindows and makes that
        // window.
        t.model.openWindowByID(QStringLiteral("settings"));
        QVERIFY(windows.window(QStringLiteral("settings")) != nullptr);

        // A closed window is made anew on the next request.
        legal->close();
        // Removing a closed window may happen only after the event loop runs, so the test retries
        // until the entry is gone.
        QTRY_COMPARE(windows.window(QStringLiteral("legal")), nullptr);
        // openWindow on the model goes through the opener and makes a new legal window.
        t.model.openWindow(QStringLiteral("legal"));
        QVERIFY(windows.window(QStringLiteral("legal")) != nullptr);
    }

    void mainWindowMadeAgainHasTheSummaryTitle() {
        UiTestModel t;
        AppWindows windows(t.model);
        t.addFiles({QStringLiteral("uno.jpg")});
        windows.open(QStringLiteral("main"));
        windows.open(QStringLiteral("settings"));
        QWidget* settings = windows.window(QStringLiteral("settings"));
        // The settings title is compared with the runtime translation, not with literal text.
        QCOMPARE(settings->windowTitle(), Lingua::translate("Impostazioni"));
        windows.window(QStringLiteral("main"))->close();
        QTRY_COMPARE(windows.window(QStringLiteral("main")), nullptr);

        // A later launch hands a file over: the window made again names the list at once.
        QFile file(t.dir.filePath(QStringLiteral("due.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("sample");
        file.close();
        QSignalSpy intake(&t.model, &AppModel::intakeFinished);
        // The main window was shown earlier and is now closed, so this hand-over with a file makes
        // it again.
        windows.receiveServices({file.fileName()});
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QWidget* main = windows.window(QStringLiteral("main"));
        QVERIFY(main != nullptr);
        // The title has the product prefix as soon as the window is made. The summary part may
        // change until intake ends, which is why the next check retries.
        QVERIFY(main->windowTitle().startsWith(QStringLiteral("Vrix Converter — ")));
        QTRY_COMPARE(main->windowTitle(), QStringLiteral("Vrix Converter — ") +
                                              Lingua::translate(t.model.listSummary()));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
