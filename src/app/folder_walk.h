#pragma once
// Turning the locations handed to the list into the files it will hold. Runs off the GUI
// thread: it stats files and walks folders.
#include "model/file_kind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vrix {

struct FoundFile {
    QString path;         // as handed in, or as found by the walk
    QString standardized; // absolute, without "." and ".." components: the duplicate key
    FileKind kind = FileKind::unsupported;
    qint64 size = 0;
    QString iconName;
    QString genericIconName;
};

// Files given directly (and packages, folders shown as one file) are taken whatever their
// kind, a pipe, a device or a socket too (size 0, never opened: its conversion fails as
// unreadable); plain folders are walked for the regular files that can be converted, skipping
// hidden entries, special files and package contents and never following a link to a folder,
// so a link loop ends. Throws WorkStopped between two entries once the program quits.
std::vector<FoundFile> gatherFiles(const QStringList& locations);

QString standardizedPath(const QString& path);

} // namespace vrix
