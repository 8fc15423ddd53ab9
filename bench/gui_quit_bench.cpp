// How soon the program is gone once the user quits while work runs.
//
//   gui_quit_bench batch|walk|import SECONDS FILE...
//
// The program runs in a child process through its real entry point, with a settings folder of
// its own where the agreement is accepted. In the child the files are handed in as on the
// command line (batch, walk) or as picked photos (import); "batch" then converts them to MP4 at
// window 4 into an output folder of the run. SECONDS after the work started, the child
// triggers the menu's "Esci" (Ctrl+Q). The parent notes when the quit was made, when the
// single-instance name on the session bus was given up and when the child process ended, then
// lists what the batch left in the output folder and counts the import copies that are not
// whole. Run it under dbus-run-session and
// QT_QPA_PLATFORM=offscreen.
#include "app/app_model.h"
#include "ui/legal/agreement_sheet.h"
#include "ui/shell/application.h"
#include "ui/shell/menu_commands.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

using namespace vrix;

namespace {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// ---- the child: the program itself, driven from a timer ----

QString childCase;
int childSeconds = 2;
QStringList childFiles;
QString childOutput;

void quitFromTheMenu() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* commands = window->findChild<AppCommands*>()) {
            std::fprintf(stderr, "quit %.6f intake=%d batch=%d\n", monotonicSeconds(),
                         int(AppModel::shared()->isIntakeRunning()),
                         int(AppModel::shared()->isZaduravong()));
            std::fflush(stderr);
            commands->action(AppCommands::Command::quit)->trigger();
            return;
        }
    }
    std::fprintf(stderr, "no menu to quit from\n");
    QCoreApplication::exit(3);
}

void startWork() {
    AppModel* model = AppModel::shared();
    if (childCase == QLatin1String("batch")) {
        ConversionSettings settings = model->settings();
        settings.format = OutputFormat::mp4;
        settings.behavior.maxConcurrent = 4;
        settings.behavior.playSound = false;
        settings.output.destination = DestinationMode::custom;
        settings.output.customFolderPath = childOutput.toStdString();
        model->setSettings(settings);
        model->convert();
    } else if (childCase == QLatin1String("import")) {
        model->importPhotos(childFiles);
    }
    QTimer::singleShot(childSeconds * 1000, qApp, quitFromTheMenu);
}

// Runs once the application object exists: waits for the model and, for a batch, the list.
void driveTheProgram() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll] {
        AppModel* model = AppModel::shared();
        if (model == nullptr)
            return;
        const bool batch = childCase == QLatin1String("batch");
        if (batch && (model->isIntakeRunning() || model->items().empty()))
            return;
        poll->stop();
        poll->deleteLater();
        startWork();
    });
    poll->start(10);
}

int runChild(int argc, char* argv[]) {
    // argv: program --child case seconds output files...
    childCase = QString::fromLocal8Bit(argv[2]);
    childSeconds = std::atoi(argv[3]);
    childOutput = QString::fromLocal8Bit(argv[4]);
    for (int i = 5; i < argc; ++i)
        childFiles << QString::fromLocal8Bit(argv[i]);
    qAddPreRoutine(driveTheProgram);
    // The program's own arguments: the files of a batch or a walk, none for an import.
    std::vector<char*> programArguments{argv[0]};
    if (childCase != QLatin1String("import"))
        for (int i = 5; i < argc; ++i)
            programArguments.push_back(argv[i]);
    programArguments.push_back(nullptr);
    int count = static_cast<int>(programArguments.size()) - 1;
    return runApplication(count, programArguments.data());
}

// ---- the parent: launches, watches and reports ----

int runParent(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: gui_quit_bench batch|walk|import SECONDS FILE...\n");
        return 2;
    }
    QTemporaryDir run;
    const QString config = run.filePath(QStringLiteral("config"));
    const QString output = run.filePath(QStringLiteral("output"));
    QDir().mkpath(output);
    {
        QSettings store(config + QStringLiteral("/Vrix/Vrix Converter.conf"), QSettings::IniFormat);
        store.setValue(QLatin1String(AgreementSheet::acceptedVersionKey),
                       QLatin1String(AgreementSheet::currentVersion));
    }

    QStringList arguments{QStringLiteral("--child"), QString::fromLocal8Bit(argv[1]),
                          QString::fromLocal8Bit(argv[2]), output};
    for (int i = 3; i < argc; ++i)
        arguments << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // Import copies land in the run's own temporary folder.
    const QString temporary = run.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);

    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QString name = QStringLiteral("com.vrix.Converter");
    double quitAt = 0;
    double released = 0;
    QByteArray errors;
    QObject::connect(&child, &QProcess::readyReadStandardError, &app, [&] {
        errors += child.readAllStandardError();
        const qsizetype at = errors.indexOf("quit ");
        if (quitAt == 0 && at >= 0 && errors.indexOf('\n', at) > at) {
            quitAt = std::strtod(errors.constData() + at + 5, nullptr);
            std::printf("%s", errors.mid(at, errors.indexOf('\n', at) - at + 1).constData());
        }
    });
    auto* watch = new QTimer(&app);
    QObject::connect(watch, &QTimer::timeout, &app, [&] {
        if (quitAt > 0 && released == 0 && bus != nullptr && !bus->isServiceRegistered(name))
            released = monotonicSeconds();
    });
    watch->start(5);
    const double launched = monotonicSeconds();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForStarted();
    while (child.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!child.waitForFinished(5))
            continue;
    }
    const double ended = monotonicSeconds();
    QCoreApplication::processEvents();
    if (released == 0)
        released = ended;
    if (quitAt == 0) {
        std::printf("the child never quit (exit %d): %s\n", child.exitCode(), errors.constData());
        return 1;
    }
    std::printf("launch to quit: %.2f s\n", quitAt - launched);
    std::printf("quit to name released: %.2f s\n", released - quitAt);
    std::printf("quit to process gone: %.2f s (exit code %d)\n", ended - quitAt, child.exitCode());
    const QStringList left =
        QDir(output).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    std::printf("left in the output folder: %lld file(s)%s%s\n",
                static_cast<long long>(left.size()), left.isEmpty() ? "" : ": ",
                left.join(QStringLiteral(", ")).toLocal8Bit().constData());
    // Import copies are kept by design; a copy cut short would differ from its source.
    int copies = 0;
    int partial = 0;
    QDirIterator imported(temporary, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (imported.hasNext()) {
        const QFileInfo copy(imported.next());
        ++copies;
        bool whole = false;
        for (int i = 3; i < argc; ++i) {
            const QFileInfo source(QString::fromLocal8Bit(argv[i]));
            whole = whole || (source.fileName() == copy.fileName() && source.size() == copy.size());
        }
        partial += whole ? 0 : 1;
    }
    std::printf("import copies: %d, of which not whole: %d\n", copies, partial);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    return runParent(argc, argv);
}
