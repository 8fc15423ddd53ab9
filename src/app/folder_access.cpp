/*
 * Keeps the allowed folders in the settings store under storeKey as a list of bookmark records,
 * compact JSON of path, device and inode. folders_ and bookmarks_ are parallel lists, entry i of
 * one belonging to entry i of the other; the constructor loads and repairs them, while remember
 * and forget change both, write the whole list back and emit foldersChanged. ensureAccess checks
 * writability first and only in a sandbox asks the panel for a folder to remember.
 */
#include "app/folder_access.h"

#include "app/access_message.h"
#include "app/folder_panel.h"
#include "engine/output_paths.h"
#include "localization/lingua.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <QVariantList>
#include <sys/stat.h>

namespace vrix {

namespace {

// Set by setShared and not owned here.
FolderAccess* sharedAccess = nullptr;

const QString pathKey = QStringLiteral("path");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");

// The duplicate key of remember: absolute and cleaned, links not resolved, so "/a/./b/../c" gives
// "/a/c".
QString normalized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
};

// The identity of the folder at the path (symbolic links followed); nothing when there is no
// folder there.
std::optional<Identity> folderIdentity(const QString& path) {
    // stat follows links; a regular file or a missing path gives nothing.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return Identity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

std::filesystem::path fileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Device and inode numbers go into the record as decimal text: JSON numbers are doubles and
// would round large inode numbers.
std::optional<quint64> number(const QJsonValue& value) {
    // A JSON number is refused, as is text like "12x" that does not parse whole.
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const quint64 result = value.toString().toULongLong(&ok);
    return ok ? std::optional<quint64>(result) : std::nullopt;
}

// The stored bookmarks: a list whose every element is bytes. Anything else counts as none.
QList<QByteArray> storedBookmarks(const QVariant& value) {
    // One element that is not bytes discards the whole list.
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QList<QByteArray> result;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QByteArray)
            return {};
        result.append(element.toByteArray());
    }
    return result;
}

} // namespace

std::optional<FolderBookmark> FolderBookmark::make(const QString& folder) {
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = normalized(folder);
    const auto identity = folderIdentity(path);
    if (!identity)
        return std::nullopt;
    return FolderBookmark{path, identity->device, identity->inode};
}

QByteArray FolderBookmark::encode() const {
    const QJsonObject object{
        {pathKey, path}, {deviceKey, QString::number(device)}, {inodeKey, QString::number(inode)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Checks only the record's shape: fields present, device and inode decimal, path absolute and not
// empty; whether the folder exists is left to resolve.
std::optional<FolderBookmark> FolderBookmark::decode(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue path = object.value(pathKey);
    const auto device = number(object.value(deviceKey));
    const auto inode = number(object.value(inodeKey));
    if (!path.isString() || !device || !inode)
        return std::nullopt;
    const QString text = path.toString();
    if (text.isEmpty() || !QDir::isAbsolutePath(text))
        return std::nullopt;
    return FolderBookmark{text, *device, *inode};
}

std::optional<FolderBookmark::Resolution> FolderBookmark::resolve() const {
    const auto identity = folderIdentity(path);
    if (!identity)
        return std::nullopt;
    // Stale when either number differs: recorded inode 100 with inode 200 found at the same path
    // gives stale true and the same path.
    return Resolution{path, identity->device != device || identity->inode != inode};
}

// Records that do not decode or whose folder is gone are dropped; a stale one is replaced by a
// fresh record of the folder now at its path, or kept as it was when that fails.
FolderAccess::FolderAccess(QSettings& settings, FolderPanel* panel, QObject* parent)
    : QObject(parent), store_(settings), panel_(panel) {
    QList<QString> folders;
    QList<QByteArray> bookmarks;
    for (const QByteArray& data : storedBookmarks(store_.value(QString::fromUtf8(storeKey)))) {
        const auto bookmark = FolderBookmark::decode(data);
        const auto resolved = bookmark ? bookmark->resolve() : std::nullopt;
        if (!resolved)
            continue;
        QByteArray kept = data;
        if (resolved->stale) {
            if (const auto renewed = FolderBookmark::make(resolved->path))
                kept = renewed->encode();
        }
        bookmarks.append(kept);
        folders.append(resolved->path);
    }
    bookmarks_ = std::move(bookmarks);
    folders_ = std::move(folders);
    // Written back even when nothing changed, so dropped records leave the store.
    store();
}

FolderAccess* FolderAccess::shared() {
    return sharedAccess;
}

void FolderAccess::setShared(FolderAccess* access) {
    sharedAccess = access;
}

bool FolderAccess::isSandboxed() {
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) ||
           qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

bool FolderAccess::ensureAccess(const QString& location, const std::optional<QString>& message) {
    // A writable location answers at once, with no panel.
    if (isWritable(fileSystemPath(location)))
        return true;
    // Outside a sandbox a grant changes nothing: only the folder's permissions decide, so no
    // panel is shown at all and the job's error says what helps.
    if (!isSandboxed())
        return false;

    // The panel opens at the nearest folder that exists; the root ends the walk.
    QString start = normalized(location);
    // For "/home/u/new/sub" where only "/home/u" exists, the panel opens at "/home/u".
    while (!QFileInfo::exists(start) && start != QDir::rootPath())
        start = QFileInfo(start).path();
    QString name = QFileInfo(start).fileName();
    if (name.isEmpty())
        name = start;

    if (panel_ == nullptr)
        return false;
    FolderPanelRequest request;
    request.title = QStringLiteral("Accesso alla cartella");
    request.prompt = Lingua::translate("Consenti");
    // A given message is translated; otherwise the standard text names the folder.
    request.message =
        message ? Lingua::translate(*message) : folderAccessMessage(name, Lingua::shared());
    request.startDirectory = start;
    request.multipleSelection = false;
    request.canCreateFolders = false;
    request.bringToFront = true;
    const QStringList chosen = panel_->run(request);
    // Cancelling, or an empty first answer, leaves the list unchanged.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    // Only the first chosen folder is remembered.
    remember(chosen.first());
    // The answer is about the location asked for, whichever folder the user picked.
    return isWritable(fileSystemPath(location));
}

void FolderAccess::remember(const QString& folder) {
    // A path that is not an existing folder changes nothing and emits no signal.
    const auto bookmark = FolderBookmark::make(folder);
    if (!bookmark)
        return;
    // Listed entries are normalized too before comparing, so "/a/b/" and "/a/b" count as one.
    for (const QString& listed : folders_)
        if (normalized(listed) == bookmark->path)
            return;
    bookmarks_.append(bookmark->encode());
    folders_.append(bookmark->path);
    store();
    emit foldersChanged();
}

void FolderAccess::chooseFolders() {
    if (panel_ == nullptr)
        return;
    FolderPanelRequest request;
    request.prompt = Lingua::translate("Consenti");
    request.message = Lingua::translate("Scegli le cartelle in cui Vrix Converter può salvare i "
                                        "file zaduravoti (per esempio Scrivania, Documenti, "
                                        "Download).");
    request.multipleSelection = true;
    // Each choice goes through remember, so duplicates are skipped and foldersChanged fires once
    // per added folder.
    for (const QString& folder : panel_->run(request))
        remember(folder);
}

void FolderAccess::forget(const QString& folder) {
    // Matched by the exact string held in folders_, not normalized.
    const qsizetype index = folders_.indexOf(folder);
    if (index < 0)
        return;
    folders_.removeAt(index);
    if (index < bookmarks_.size())
        bookmarks_.removeAt(index);
    store();
    emit foldersChanged();
}

void FolderAccess::store() {
    // The list of byte arrays written here is the only shape storedBookmarks accepts back.
    QVariantList list;
    list.reserve(bookmarks_.size());
    for (const QByteArray& data : bookmarks_)
        list.append(QVariant(data));
    store_.setValue(QString::fromUtf8(storeKey), list);
}

} // namespace vrix
