#include "app/import_folder.h"

#include "platform/files/regular_file.h"
#include "platform/lifetime/stop_signal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vrix {
namespace {

const QString importFolderName = QStringLiteral("Dalle Foto");

// The runtime folder lives in memory and holds the session's sockets: it takes a copy only
// with this much room to spare.
constexpr qint64 runtimeHeadroom = qint64(256) * 1024 * 1024;

QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A folder only this user can enter: a directory (a link is not followed), owned by the
// user, closed to group and others. Checked on the opened folder, so what is checked is
// what is there.
bool isPrivateFolder(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                    info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    ::close(fd);
    return ok;
}

// Makes the folder with mode 0700 unless something is there already, then checks it.
bool makePrivateFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

// The private folder and the import folder inside it, both made and checked.
bool makeImportFolder(const QString& privateFolder) {
    return makePrivateFolder(privateFolder) &&
           makePrivateFolder(privateFolder + QLatin1Char('/') + importFolderName);
}

QString runtimeCandidate() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!QDir::isAbsolutePath(runtime))
        return {};
    return QDir::cleanPath(runtime) + QStringLiteral("/vrix-converter");
}

QString temporaryCandidate() {
    return QDir::cleanPath(QDir::tempPath()) +
           QStringLiteral("/vrix-converter-%1").arg(static_cast<qulonglong>(::geteuid()));
}

bool runtimeHasRoom(qint64 bytes) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct statvfs space {};
    if (!isPrivateFolder(runtime) || ::statvfs(QFile::encodeName(runtime).constData(), &space) != 0)
        return false;
    const auto available =
        static_cast<qint64>(space.f_bavail) * static_cast<qint64>(space.f_frsize);
    return available - runtimeHeadroom >= bytes;
}

// When another user holds the usual name in the temporary folder: a new folder of this run
// (mkdtemp makes it with mode 0700), kept for the rest of the run.
std::mutex fallbackMutex;
QString fallbackFolder;

QString fallbackCandidate() {
    const std::lock_guard lock(fallbackMutex);
    return fallbackFolder;
}

QString makeFallbackFolder() {
    const std::lock_guard lock(fallbackMutex);
    if (fallbackFolder.isEmpty() || !isPrivateFolder(fallbackFolder)) {
        QByteArray pattern = QFile::encodeName(temporaryCandidate() + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr)
            return {};
        fallbackFolder = QFile::decodeName(pattern);
    }
    return makeImportFolder(fallbackFolder) ? fallbackFolder : QString();
}

// A new folder of its own inside the import folder.
QString makeItemFolder(qint64 bytes) {
    const QString folder = importFolderPath(bytes) + QLatin1Char('/') +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        throw std::runtime_error("cannot create the import folder");
    return folder;
}

QString nameWithExtension(QString base, const QString& extension) {
    if (!extension.isEmpty() && QFileInfo(base).suffix().toLower() != extension.toLower())
        base += QLatin1Char('.') + extension;
    return base;
}

QString preferredExtension(const QString& mimeType) {
    if (mimeType.isEmpty())
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    return type.isValid() ? type.preferredSuffix() : QString();
}

// Copies in pieces, so a quit is heard within one piece of a long video. A copy that fails or
// is stopped is removed with the item folder made for it: nothing partial stays.
void copyInPieces(const QString& source, const QString& target) {
    constexpr qint64 piece = qint64(1) << 20;
    // Opened without waiting: a pipe or a device among the picked files is refused, not read.
    const int descriptor = openRegularFile(QFile::encodeName(source).toStdString());
    QFile in;
    QFile out(target);
    bool ok = descriptor >= 0 &&
              in.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
              out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (descriptor >= 0 && !in.isOpen())
        ::close(descriptor);
    bool stopped = false;
    QByteArray buffer(piece, Qt::Uninitialized);
    while (ok) {
        if (stopRequested()) {
            stopped = true;
            break;
        }
        const qint64 read = in.read(buffer.data(), piece);
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        ok = out.write(buffer.constData(), read) == read;
    }
    ok = ok && !stopped && out.flush();
    out.close();
    if (ok)
        return;
    out.remove();
    QDir().rmdir(QFileInfo(target).absolutePath());
    if (stopped)
        throw WorkStopped{};
    throw std::runtime_error("cannot copy into the import folder");
}

// A name is used as one path component, never as a path.
QString safeComponent(QString name) {
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name;
}

} // namespace

QString importFolderPath(qint64 bytesToCopy) {
    QString folder;
    if (const QString runtime = runtimeCandidate();
        !runtime.isEmpty() && runtimeHasRoom(bytesToCopy) && makeImportFolder(runtime))
        folder = runtime;
    else if (makeImportFolder(temporaryCandidate()))
        folder = temporaryCandidate();
    else
        folder = makeFallbackFolder();
    if (folder.isEmpty())
        throw std::runtime_error("no private folder for imports");
    return folder + QLatin1Char('/') + importFolderName;
}

bool isPhotoImport(const QString& path) {
    const QString location = standardized(path);
    for (const QString& folder : {runtimeCandidate(), temporaryCandidate(), fallbackCandidate()})
        if (!folder.isEmpty() &&
            location.startsWith(standardized(folder + QLatin1Char('/') + importFolderName)))
            return true;
    return false;
}

QString copyToImportFolder(const QString& source, const std::optional<QString>& name,
                           const std::optional<QString>& mimeType) {
    const QFileInfo info(source);
    const QString base = name && !name->isEmpty() ? *name : info.completeBaseName();
    QString extension = info.suffix();
    if (extension.isEmpty() && mimeType)
        extension = preferredExtension(*mimeType);
    const QString target = makeItemFolder(info.size()) + QLatin1Char('/') +
                           safeComponent(nameWithExtension(base, extension));
    copyInPieces(source, target);
    return target;
}

QString writeToImportFolder(const QByteArray& data, const QString& name, const QString& mimeType) {
    const QString target = makeItemFolder(data.size()) + QLatin1Char('/') +
                           safeComponent(nameWithExtension(name, preferredExtension(mimeType)));
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size() ||
        !file.flush()) {
        file.remove();
        throw std::runtime_error("cannot write into the import folder");
    }
    return target;
}

} // namespace vrix
