// Files reaching the list: added locations, drops and picked photos.
#include "app/app_model.h"
#include "app/cross_thread.h"
#include "app/folder_walk.h"
#include "app/import_folder.h"
#include "app/thumbnailer.h"
#include "platform/lifetime/stop_signal.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QThreadPool>
#include <QUrl>

namespace vrix {
namespace {

const char* const dropFailedNotice = "Non sono riuscito a leggere un elemento trascinato.";
const char* const photosFailedNotice = "Alcune foto non si sono potute importare.";

// A type of dropped data: the name the drop offered it under (the only one its data can be
// asked by) and the standard name it stands for (image/x-bmp is image/bmp).
struct DroppedType {
    QString offered;
    QString standard;
};

// The dropped data to copy: a movie before an image before a PDF, whatever the order the
// source offers them in.
std::optional<DroppedType> preferredImportType(const QMimeData& data) {
    const QMimeDatabase types;
    const QStringList formats = data.formats();
    for (const char* family : {"video/", "image/"}) {
        for (const QString& format : formats) {
            const QMimeType type = types.mimeTypeForName(format);
            if (type.isValid() && type.name().startsWith(QLatin1String(family)))
                return DroppedType{format, type.name()};
        }
        if (QLatin1String(family) == QLatin1String("image/") && data.hasImage())
            return DroppedType{QStringLiteral("application/x-qt-image"),
                               QStringLiteral("image/png")};
    }
    for (const QString& format : formats) {
        const QMimeType type = types.mimeTypeForName(format);
        if (type.inherits(QStringLiteral("application/pdf")))
            return DroppedType{format, type.name()};
    }
    return std::nullopt;
}

// The name a dropped item suggests: the last component of a web address it came from.
QString suggestedName(const QMimeData& data, const QString& type) {
    for (const QUrl& url : data.urls()) {
        const QString name = QFileInfo(url.path()).completeBaseName();
        if (!url.isLocalFile() && !name.isEmpty())
            return name;
    }
    if (type.startsWith(QLatin1String("video/")))
        return QStringLiteral("Video");
    if (type.contains(QLatin1String("pdf")))
        return QStringLiteral("Documento");
    return QStringLiteral("Immagine");
}

} // namespace

void AppModel::addFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    ++runningIntakes_;
    startIn(*intakePool_, [this, paths] {
        std::vector<FoundFile> found;
        try {
            found = gatherFiles(paths);
        } catch (const WorkStopped&) {
            return; // quitting: the list is not wanted any more
        }
        callOn(this, [this, found = std::move(found)]() mutable {
            QSet<QString> seen;
            seen.reserve(static_cast<qsizetype>(items_.size() + found.size()));
            for (const FileItem& existing : items_)
                seen.insert(standardizedPath(existing.path));
            std::vector<FileItem> newItems;
            for (FoundFile& file : found) {
                if (seen.contains(file.standardized))
                    continue;
                seen.insert(file.standardized);
                FileItem item;
                item.id = QUuid::createUuid();
                item.path = std::move(file.path);
                item.kind = file.kind;
                item.size = file.size;
                item.iconName = std::move(file.iconName);
                item.genericIconName = std::move(file.genericIconName);
                newItems.push_back(std::move(item));
            }
            appendItems(std::move(newItems));
            if (--runningIntakes_ == 0)
                emit intakeFinished();
        });
    });
}

bool AppModel::handleDrop(const QMimeData& data) {
    bool taken = false;
    // A drop from a screenshot tool or a browser offers the file's location and its picture
    // together: the data is copied only when some dropped item has no location here.
    const QList<QUrl> urls = data.urls();
    bool needsCopy = urls.isEmpty();
    QStringList local;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            local.append(url.toLocalFile());
        else
            needsCopy = true;
    }
    if (!local.isEmpty()) {
        addFiles(local);
        taken = true;
    }
    if (!needsCopy)
        return taken;
    const std::optional<DroppedType> type = preferredImportType(data);
    if (!type) {
        if (urls.isEmpty())
            return taken;
        // An address that is no file here and no data to copy in its place.
        setNotice(QString::fromUtf8(dropFailedNotice));
        return true;
    }
    QByteArray bytes;
    if (type->offered == QLatin1String("application/x-qt-image")) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        QBuffer buffer(&bytes);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            bytes.clear();
    } else {
        bytes = data.data(type->offered);
    }
    const QString mimeType = type->standard;
    const QString name = suggestedName(data, mimeType);
    std::vector<std::function<std::optional<QString>()>> copies;
    copies.emplace_back([bytes, name, mimeType]() -> std::optional<QString> {
        if (bytes.isEmpty())
            return std::nullopt;
        try {
            return writeToImportFolder(bytes, name, mimeType);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
    importCopies(std::move(copies), QString::fromUtf8(dropFailedNotice));
    return true;
}

void AppModel::importPhotos(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    std::vector<std::function<std::optional<QString>()>> copies;
    for (const QString& path : paths)
        copies.emplace_back([path]() -> std::optional<QString> {
            try {
                return copyToImportFolder(path, std::nullopt, std::nullopt);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
    importCopies(std::move(copies), QString::fromUtf8(photosFailedNotice));
}

void AppModel::importCopies(std::vector<std::function<std::optional<QString>()>> copies,
                            std::optional<QString> failureNotice) {
    ++runningIntakes_;
    startIn(*intakePool_, [this, copies = std::move(copies), failureNotice] {
        QStringList copied;
        for (const auto& copy : copies) {
            if (stopRequested())
                return; // quitting: the copies not made yet are not wanted
            if (const std::optional<QString> path = copy())
                copied.append(*path);
        }
        if (stopRequested())
            return; // the last copy was stopped, not failed: no notice, nothing added
        const bool someFailed = copied.size() < static_cast<qsizetype>(copies.size());
        callOn(this, [this, copied, someFailed, failureNotice] {
            if (someFailed && failureNotice)
                setNotice(*failureNotice);
            addFiles(copied);
            if (--runningIntakes_ == 0)
                emit intakeFinished();
        });
    });
}

} // namespace vrix
