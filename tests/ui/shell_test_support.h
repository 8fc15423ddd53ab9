#pragma once
// Start-up for shell tests: a default settings store of the test's own (the translator reads
// the forced language there) and the program's resources beside the test program, so the
// process-wide translator finds the English table. Call before anything is translated.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace vrix::testing {

inline void startShellTest(const QString& language, QTemporaryDir& settingsFolder) {
    QCoreApplication::setOrganizationName(QStringLiteral("VrixShellTest"));
    QCoreApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings().setValue(QStringLiteral("ondari_lingua"), language);
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
    if (!QFileInfo::exists(beside))
        QFile::link(QStringLiteral(VRIX_SOURCE_DIR "/resources"), beside);
}

} // namespace vrix::testing
