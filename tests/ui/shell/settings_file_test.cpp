// The settings file: read and saved when it is a regular file or a link to one; anything else at
// its name (a named pipe, a folder) left exactly as it is, the run starting from the defaults
// with its settings in memory; and the program opening its window over a named pipe there.
#include "app/app_model.h"
#include "model/conversion_settings.h"
#include "ui/shell/application.h"
#include "ui/shell/launch_request.h"
#include "ui/shell/settings_file.h"
#include "ui/shell_test_support.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QDirIterator>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

using namespace vrix;

namespace {

const QString key = QStringLiteral("chosen");

// What stands in the folder, links not followed: each name with its type, inode and, for a
// regular file, its content.
QStringList folderState(const QString& folder) {
    QStringList state;
    QDirIterator each(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (each.hasNext()) {
        const QString path = each.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        QString line = path + QLatin1Char(' ') + QString::number(info.st_mode, 8) +
                       QLatin1Char(' ') + QString::number(info.st_ino);
        if (S_ISREG(info.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                line += QLatin1Char(' ') + QString::fromUtf8(file.readAll());
        }
        state << line;
    }
    state.sort();
    return state;
}

bool makePipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray storedFile = "[General]\nchosen=stored\n";

} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir folders_;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true); // not the user's own settings folder
        QCoreApplication::setOrganizationName(QStringLiteral("VrixSettingsTest"));
        QCoreApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    }

    // First: asks Qt's settings where they go before any folder is set in this process.
    void theStandardFolderIsTheOneQtUses() {
        QCOMPARE(settingsFilePath(standardSettingsFolder()), QSettings().fileName());
    }

    void whatStandsAtTheName_data() {
        QTest::addColumn<QString>("thing");
        QTest::addColumn<bool>("read"); // the file is read and saved
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a regular file") << "file" << true;
        QTest::newRow("a link to a regular file") << "link to file" << true;
        QTest::newRow("a named pipe") << "pipe" << false;
        QTest::newRow("a link to a named pipe") << "link to pipe" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a named pipe as the organization's file") << "organization pipe" << false;
    }
    void whatStandsAtTheName() {
        QFETCH(QString, thing);
        QFETCH(bool, read);
        const QString folder = folders_.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString organization = folder + QStringLiteral("/VrixSettingsTest");
        QVERIFY(QDir().mkpath(organization));
        const QString file = settingsFilePath(folder);
        QCOMPARE(file, organization + QStringLiteral("/Vrix Converter.conf"));
        const QString target = folder + QStringLiteral("/elsewhere");
        if (thing == QLatin1String("file"))
            QVERIFY(writeFile(file, storedFile));
        if (thing == QLatin1String("link to file"))
            QVERIFY(writeFile(target, storedFile) && QFile::link(target, file));
        if (thing == QLatin1String("pipe"))
            QVERIFY(makePipe(file));
        if (thing == QLatin1String("link to pipe"))
            QVERIFY(makePipe(target) && QFile::link(target, file));
        if (thing == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(file));
        if (thing == QLatin1String("organization pipe"))
            QVERIFY(makePipe(folder + QStringLiteral("/VrixSettingsTest.conf")));
        const QStringList before = folderState(folder);

        QCOMPARE(useSettingsFolder(folder), read);
        QSettings store;
        const bool hadStored =
            thing == QLatin1String("file") || thing == QLatin1String("link to file");
        QCOMPARE(store.value(key).toString(), hadStored ? QStringLiteral("stored") : QString());

        store.setValue(key, QStringLiteral("new"));
        store.sync();
        QCOMPARE(QSettings().value(key).toString(), QStringLiteral("new"));
        if (!read) {
            QCOMPARE(store.status(), QSettings::AccessError); // the save said it failed
            QCOMPARE(folderState(folder), before);
            return;
        }
        QCOMPARE(store.status(), QSettings::NoError);
        QVERIFY(contentOf(file).contains("chosen=new"));
        if (thing == QLatin1String("link to file")) {
            QVERIFY(QFileInfo(file).isSymLink());
            QVERIFY(contentOf(target).contains("chosen=new"));
        }
    }

    // The program over a named pipe at the settings file's name: its window opens with the
    // default settings, and the pipe is still there, untouched, after the run.
    void theProgramOpensItsWindowOverANamedPipe() {
        QTemporaryDir shellSettings;
        vrix::testing::startShellTest(QStringLiteral("it"), shellSettings);
        const QString folder = folders_.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + QCoreApplication::organizationName()));
        QVERIFY(makePipe(settingsFilePath(folder)));
        const QStringList before = folderState(folder);
        QVERIFY(!useSettingsFolder(folder));

        bool opened = false;
        bool defaults = false;
        QTimer driver;
        connect(&driver, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<MainWindow*>(widget) != nullptr && widget->isVisible())
                    opened = true;
            if (!opened || AppModel::shared() == nullptr)
                return;
            defaults = AppModel::shared()->settings() == ConversionSettings{};
            QCoreApplication::exit(0);
        });
        driver.start(10);
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(30000);
        QCOMPARE(runProgram({}), 0);
        QVERIFY(opened);
        QVERIFY(defaults);
        QCOMPARE(folderState(folder), before);
    }
};

QTEST_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
