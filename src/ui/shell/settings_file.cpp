#include "ui/shell/settings_file.h"

#include "platform/files/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vrix {

namespace {

// Below a device nothing can be found or made: a store pointed there reads nothing, each of
// its saves fails at once (its status says so) and keeps what was set in its memory.
const char* const nowhere = "/dev/null";

// True for a regular file, found by an opening that never waits whatever stands at the name
// (an unreadable one would be neither read nor saved either), and for nothing there yet: the
// first save makes the file.
bool mayHoldSettings(const QString& file) {
    const std::filesystem::path location(QFile::encodeName(file).toStdString());
    if (const int descriptor = openRegularFile(location); descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    std::error_code error;
    return std::filesystem::status(location, error).type() == std::filesystem::file_type::not_found;
}

} // namespace

QString standardSettingsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString settingsFilePath(const QString& folder) {
    return QDir(folder).filePath(QCoreApplication::organizationName() + QLatin1Char('/') +
                                 QCoreApplication::applicationName() + QStringLiteral(".conf"));
}

bool useSettingsFolder(const QString& folder) {
    const QString organizationFile =
        QDir(folder).filePath(QCoreApplication::organizationName() + QStringLiteral(".conf"));
    const bool usable =
        mayHoldSettings(settingsFilePath(folder)) && mayHoldSettings(organizationFile);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       usable ? folder : QString::fromLatin1(nowhere));
    return usable;
}

} // namespace vrix
