// The desktop entry and the file-manager actions: the program opens the file types it converts
// and never claims folders as their opener; folders reach it through the "Converti con"
// actions of the file managers.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Group = QHash<QString, QString>;

// The key-value lines of each [group] of an entry, as installed (the program's path filled in).
QHash<QString, Group> readEntry(const QString& templateName, QString* installed = nullptr) {
    // Reads the template from the source tree under VRIX_SOURCE_DIR. A read failure ends the whole
    // run through qFatal instead of failing one test.
    QFile file(QStringLiteral(VRIX_SOURCE_DIR "/resources/desktop/") + templateName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    // The placeholder is replaced with a fixed install path, so Exec values can be compared with
    // literal strings.
    const QString text = QString::fromUtf8(file.readAll())
                             .replace(QStringLiteral("@VRIX_EXECUTABLE@"),
                                      QStringLiteral("/usr/bin/vrix-converter"));
    if (installed != nullptr)
        *installed = text;
    QHash<QString, Group> groups;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // A bracketed line starts a new group and every later key line goes into it. Key lines
        // before any group go under the empty name. For a key line, the key is the text before the
        // first '=' and the value the rest, so later '=' stay in the value. Lines with no '=', or
        // with '=' first, are skipped, and a repeated key keeps its last value.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2);
        else if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0)
            groups[current].insert(line.left(equals), line.mid(equals + 1));
    }
    return groups;
}

// Splits a semicolon-separated value and drops empty parts, so the usual trailing ';' adds
// nothing.
QStringList listOf(const QString& value) {
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT
private slots:
    void mainEntryOpensFilesButNotFolders() {
        const QHash<QString, Group> entry = readEntry(QStringLiteral("vrix-converter.desktop.in"));
        const Group main = entry.value(QStringLiteral("Desktop Entry"));
        const QStringList types = listOf(main.value(QStringLiteral("MimeType")));
        // The main entry must not list inode/directory, while five sample types covering images,
        // documents and video must all be there.
        QVERIFY(!types.contains(QStringLiteral("inode/directory")));
        for (const char* type : {"image/jpeg", "image/heic", "application/pdf", "video/mp4",
                                 "application/vnd.openxmlformats-officedocument."
                                 "wordprocessingml.document"})
            QVERIFY2(types.contains(QLatin1String(type)), type);
        // %F hands the program a list of local file paths, which it is expected to open directly.
        QCOMPARE(main.value(QStringLiteral("Exec")), QStringLiteral("/usr/bin/vrix-converter %F"));
        // The "Converti con" action hands files the Services way.
        QVERIFY(listOf(main.value(QStringLiteral("Actions"))).contains(QStringLiteral("convert")));
        QCOMPARE(
            entry.value(QStringLiteral("Desktop Action convert")).value(QStringLiteral("Exec")),
            QStringLiteral("/usr/bin/vrix-converter --services %F"));
    }

    // Folder support lives only in the file-manager entries: the service menu lists
    // inode/directory, and the action file accepts any extension with "any;".
    void fileManagerActionsTakeFolders() {
        const Group dolphin = readEntry(QStringLiteral("vrix-converter-servicemenu.desktop.in"))
                                  .value(QStringLiteral("Desktop Entry"));
        QVERIFY(listOf(dolphin.value(QStringLiteral("MimeType")))
                    .contains(QStringLiteral("inode/directory")));
        const Group nemo = readEntry(QStringLiteral("vrix-converter.nemo_action.in"))
                               .value(QStringLiteral("Nemo Action"));
        QCOMPARE(nemo.value(QStringLiteral("Extensions")), QStringLiteral("any;"));
    }

    void mainEntryIsValid() {
        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // Without the validator on the PATH the test is skipped, not failed.
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        QString installed;
        // Only the filled-in text is wanted here, so the parsed groups are thrown away.
        readEntry(QStringLiteral("vrix-converter.desktop.in"), &installed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The filled-in text is written under the installed file name in a temporary folder, which
        // is removed when dir goes out of scope.
        QFile file(dir.filePath(QStringLiteral("vrix-converter.desktop")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(installed.toUtf8());
        file.close();
        QProcess check;
        check.start(validator, {file.fileName()});
        // Waits at most 30 seconds. A non-zero exit code fails the test with the validator's
        // output as the message.
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
};

QTEST_MAIN(DesktopEntryTest)
#include "desktop_entry_test.moc"
