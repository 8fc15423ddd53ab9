// Quitting through the program's own run: declining the agreement ends it at once with nothing
// stored, and "Esci" during a batch ends it promptly, the single-instance name given up and no
// partial output left, even when a job cannot hear the stop. Each test runs the program's event
// loop to its end.
#include "app/app_model.h"
#include "app/folder_access.h"
#include "engine/media_fixtures.h"
#include "platform/lifetime/stop_signal.h"
#include "ui/legal/agreement_sheet.h"
#include "ui/shell/application.h"
#include "ui/shell/launch_request.h"
#include "ui/shell/menu_commands.h"
#include "ui/shell/single_instance.h"
#include "ui/shell_test_support.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace vrix;

namespace {

// Runs the program with the request while `step` is called every few milliseconds from its
// event loop. Should the program not end within the limit, the loop is ended with 99.
int runProgramDriven(const LaunchRequest& request, const std::function<void()>& step, int limitMs) {
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, step);
    driver.start(10);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(limitMs);
    return runProgram(request);
}

template <class Window> Window* topLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

AgreementSheet* visibleSheet() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* sheet = qobject_cast<AgreementSheet*>(widget); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

QStringList storedKeys() {
    QSettings store;
    store.sync();
    return store.allKeys();
}

} // namespace

class QuitTest : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;
    QTemporaryDir files_;
    QTemporaryDir state_;

private slots:
    void initTestCase() {
        vrix::testing::startShellTest(QStringLiteral("it"), settings_);
        // The record of staging, this program's and its children's, is kept here.
        qputenv("XDG_STATE_HOME", state_.path().toUtf8());
        // Here every job hears the stop: however loaded the machine, its work ends within this
        // grace, and work that outlived it would fail the test instead of ending the process
        // with status 0 mid-test. The short grace is the stuck-job program's to show.
        setQuitGraceForTesting(
            60000, [](int) { qFatal("work was still running when the quit's grace ran out"); });
    }
    void cleanup() { clearStopForTesting(); }

    void decliningTheAgreementEndsTheProgramWithNothingStored() {
        QSettings().remove(QLatin1String(AgreementSheet::acceptedVersionKey));
        const QStringList keysBefore = storedKeys();
        bool declined = false;
        const int status = runProgramDriven(
            {},
            [&] {
                if (AgreementSheet* sheet = visibleSheet(); sheet && !declined) {
                    declined = true;
                    sheet->declineButton()->click();
                }
            },
            30000);
        QVERIFY(declined);
        QCOMPARE(status, 0);
        QVERIFY(!AgreementSheet::isAccepted(QSettings()));
        // Nothing new in the store but the folder list every start writes back.
        QStringList added = storedKeys();
        for (const QString& key : keysBefore + QStringList{QLatin1String(FolderAccess::storeKey)})
            added.removeAll(key);
        QCOMPARE(added, QStringList());
        QVERIFY(topLevel<MainWindow>() == nullptr);
    }

    void quittingDuringABatchEndsTheProgramAndLeavesNoOutput() {
        QSettings().setValue(QLatin1String(AgreementSheet::acceptedVersionKey),
                             QLatin1String(AgreementSheet::currentVersion));
        const QString clip = files_.filePath(QStringLiteral("lungo.mp4"));
        std::string arguments = vrix::testing::patternArguments("320x240", 120.0, true);
        arguments += (QLatin1Char('\'') + clip + QLatin1Char('\'')).toStdString();
        QVERIFY(vrix::testing::runFFmpeg(arguments));
        const auto written = [&] {
            return QDir(files_.path())
                       .entryInfoList(QDir::Files | QDir::Hidden | QDir::System)
                       .size() -
                   1;
        };

        LaunchRequest request;
        request.files = {clip};
        bool started = false;
        bool quit = false;
        const int status = runProgramDriven(
            request,
            [&] {
                AppModel* model = AppModel::shared();
                if (model == nullptr || quit)
                    return;
                if (!started) {
                    if (model->items().empty() || model->isIntakeRunning())
                        return;
                    ConversionSettings settings = model->settings();
                    settings.format = OutputFormat::mp4;
                    settings.media.codec = VideoCodec::hevc; // slower: the clip takes its time
                    settings.behavior.playSound = false;
                    settings.output.destination = DestinationMode::sameFolder;
                    model->setSettings(settings);
                    model->convert();
                    started = true;
                    return;
                }
                // The hidden file of the output has data: the clip is being written.
                const QFileInfoList hidden =
                    QDir(files_.path())
                        .entryInfoList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
                if (hidden.isEmpty() || hidden.first().size() == 0)
                    return;
                auto* main = topLevel<MainWindow>();
                auto* commands = main ? main->findChild<AppCommands*>() : nullptr;
                if (commands == nullptr)
                    return;
                quit = true;
                commands->action(AppCommands::Command::quit)->trigger();
            },
            120000);
        QVERIFY(started);
        QVERIFY(quit);
        QCOMPARE(status, 0);
        QCOMPARE(written(), 0);
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QLatin1String(SingleInstance::serviceName)));
    }

    // Work deaf to the stop (a library call that never returns, a sound server that never
    // answers) must not hold the process: run in a process of its own, the program ends by itself
    // after "Esci", with the setting changed just before it stored. What the stuck work staged
    // is gone: no hidden file beside the sources, no scratch folder in the temporary folder.
    void workThatCannotHearTheStopDoesNotHoldTheQuit_data() {
        QTest::addColumn<QString>("stuck");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("left");
        const QStringList photo{QStringLiteral("foto.png")};
        QTest::newRow("a job writing its output") << QStringLiteral("write") << photo << photo;
        QTest::newRow("a read through stdio") << QStringLiteral("read") << photo << photo;
        QTest::newRow("a clean copy")
            << QStringLiteral("clean") << QStringList{"lungo.txt"} << QStringList{"lungo.txt"};
        const QStringList photos{QStringLiteral("foto.png"), QStringLiteral("seconda.png")};
        QTest::newRow("a merge") << QStringLiteral("merge") << photos << photos;
        QTest::newRow("the batch's sound")
            << QStringLiteral("sound") << photo << QStringList{"foto.jpg", "foto.png"};
    }
    void workThatCannotHearTheStopDoesNotHoldTheQuit() {
        QFETCH(QString, stuck);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, left);
        QSettings().setValue(QLatin1String(AgreementSheet::acceptedVersionKey),
                             QLatin1String(AgreementSheet::currentVersion));
        QSettings().sync();
        const QString folder = files_.filePath(stuck);
        const QString temporary = files_.filePath(stuck + QStringLiteral("-tmp"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(temporary));
        QStringList arguments;
        for (const QString& name : sources)
            arguments << writeSource(folder + QLatin1Char('/') + name);
        arguments.insert(1, settings_.path());
        arguments.insert(2, stuck);

        QProcess program;
        runStuckProgram(program, arguments, temporary);
        // Generous: only a program that never ends fails here.
        const bool ended = program.waitForFinished(120000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, "the program did not end after Esci");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().contains("stuck"));

        QSettings store;
        store.sync();
        const QByteArray stored = store.value(QLatin1String(AppModel::settingsKey)).toByteArray();
        const auto settings = decodeSettings(std::string_view(stored.constData(), stored.size()));
        QVERIFY(settings);
        QCOMPARE(settings->output.suffix, std::string("-salvato"));

        QCOMPARE(everythingBelow(folder), left);
        QCOMPARE(QDir(temporary).entryList({QStringLiteral("vrix-*")}, QDir::AllEntries),
                 QStringList());
        QCOMPARE(records(), QStringList());
    }

    // A run killed mid-job cannot remove what it staged; the next start does, from the record
    // the killed run kept in the user's state folder.
    void whatAKilledRunStagedIsRemovedAtTheNextStart() {
        QSettings().setValue(QLatin1String(AgreementSheet::acceptedVersionKey),
                             QLatin1String(AgreementSheet::currentVersion));
        QSettings().sync();
        const QString folder = files_.filePath(QStringLiteral("uccisa"));
        QVERIFY(QDir().mkpath(folder));
        const QString photo = writeSource(folder + QStringLiteral("/foto.png"));

        QProcess program;
        runStuckProgram(program, {photo, settings_.path(), QStringLiteral("kill")},
                        QDir::tempPath());
        while (!program.readAllStandardOutput().contains("stuck"))
            QVERIFY2(program.waitForReadyRead(120000), "the job did not start");
        program.kill();
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(everythingBelow(folder).size(), 2); // the photo and the hidden staging file
        QCOMPARE(records().size(), 1);

        // The next start: its window shows, and "Esci".
        QProcess next;
        runStuckProgram(next, {photo, settings_.path(), QStringLiteral("start")}, QDir::tempPath());
        QVERIFY(next.waitForFinished(120000));
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(everythingBelow(folder), QStringList{QStringLiteral("foto.png")});
        QCOMPARE(records(), QStringList());
    }

private:
    // A photo, or for other names 3 MiB of text: more than one piece of a copy.
    static QString writeSource(const QString& path) {
        if (path.endsWith(QLatin1String(".png"))) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(path);
        } else {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(3 << 20, 't'));
        }
        return path;
    }

    // The stuck-job program with the arguments, its temporary folder the given one.
    static void runStuckProgram(QProcess& program, const QStringList& arguments,
                                const QString& temporary) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        program.setProcessEnvironment(environment);
        program.setProgram(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/ui_shell_stuck_job_program"));
        program.setArguments(arguments);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start();
        QVERIFY(program.waitForStarted());
    }

    // Every file below the folder, hidden ones included, by relative path.
    static QStringList everythingBelow(const QString& folder) {
        QStringList found;
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            found << QDir(folder).relativeFilePath(files.next());
        found.sort();
        return found;
    }

    // The records of staging in the state folder.
    QStringList records() const {
        return QDir(state_.filePath(QStringLiteral("vrix-converter")))
            .entryList({QStringLiteral("staging-*")}, QDir::Files | QDir::Hidden);
    }
};

QTEST_MAIN(QuitTest)
#include "quit_test.moc"
