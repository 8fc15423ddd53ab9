#include "app/folder_walk.h"

#include "platform/files/regular_file.h"
#include "platform/lifetime/stop_signal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <filesystem>

namespace vrix {
namespace {

// Deeper than any real tree; keeps a pathological one from exhausting the stack.
constexpr int maxDepth = 64;

// A folder the desktop presents as one document (a rich-text folder with its pictures).
bool isPackageFolder(const QFileInfo& info) {
    return info.isDir() && isPackage(std::filesystem::path(info.filePath().toStdString()));
}

FoundFile describe(const QFileInfo& info, const QString& path, const QMimeDatabase& types) {
    FoundFile found;
    found.path = path;
    found.standardized = standardizedPath(path);
    found.kind = fileKind(std::filesystem::path(path.toStdString()));
    found.size = info.isFile() ? info.size() : 0;
    const QMimeType type = info.isDir() && !isPackageFolder(info)
                               ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                               : types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    found.iconName = type.iconName();
    found.genericIconName = type.genericIconName();
    return found;
}

void walk(const QString& folder, int depth, const QMimeDatabase& types,
          std::vector<FoundFile>& found) {
    if (depth > maxDepth)
        return;
    // Hidden entries are left out by not asking for them.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        throwIfStopped();
        if (entry.isDir() && !entry.isSymLink() && !isPackageFolder(entry)) {
            walk(entry.filePath(), depth + 1, types, found);
            continue;
        }
        const QString path = entry.filePath();
        const std::filesystem::path location(QFile::encodeName(path).toStdString());
        // A pipe, a device or a socket is nothing a folder is added for, whatever its name.
        if (fileKind(location) == FileKind::unsupported || isSpecialFile(location))
            continue;
        found.push_back(describe(entry, path, types));
    }
}

} // namespace

QString standardizedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::vector<FoundFile> gatherFiles(const QStringList& locations) {
    const QMimeDatabase types;
    std::vector<FoundFile> found;
    for (const QString& location : locations) {
        throwIfStopped();
        const QFileInfo info(location);
        if (!info.isDir() || isPackageFolder(info)) {
            found.push_back(describe(info, location, types));
            continue;
        }
        walk(location, 0, types, found);
    }
    return found;
}

} // namespace vrix
