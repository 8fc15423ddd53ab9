/*
 * Finds resource files by checking a fixed list of folders in order and returning the first
 * regular file found at a relative path. The application-wide locator is built once, from the
 * folder of the running executable. Its folders are "resources" and "../share/vrix-converter"
 * beside that folder, each normalised with cleanPath.
 */
#include "localization/resource_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vrix {

namespace {

QString executableDirectory() {
    // When a QCoreApplication exists, its directory is used. Otherwise the canonical path of
    // /proc/self/exe gives the real binary's folder, with symlinks resolved. If that cannot be
    // resolved, the result is empty.
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Before (or without) an application object, e.g. in a command-line tool.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

ResourceLocator::ResourceLocator(QStringList directories) : directories_(std::move(directories)) {}

QStringList ResourceLocator::directoriesBeside(const QString& executableDir) {
    // An empty folder would make QDir refer to the working directory. Returning no folders instead
    // makes every find give nothing.
    if (executableDir.isEmpty())
        return {};
    const QDir dir(executableDir);
    return {
        QDir::cleanPath(dir.filePath(QStringLiteral("resources"))),
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/vrix-converter"))),
    };
}

const ResourceLocator& ResourceLocator::application() {
    // This function-local static is initialised once, on the first call, so the executable folder
    // is read only then.
    static const ResourceLocator locator(directoriesBeside(executableDirectory()));
    return locator;
}

std::optional<QString> ResourceLocator::find(const QString& relativePath) const {
    for (const QString& directory : directories_) {
        const QFileInfo info(QDir(directory).filePath(relativePath));
        if (info.isFile())
            return info.filePath();
    }
    return std::nullopt;
}

} // namespace vrix
