#include "app/import_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <stdexcept>

namespace vrix {
namespace {

QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A new folder of its own inside the import folder.
QString makeItemFolder() {
    const QString folder = importFolderPath() + QLatin1Char('/') +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkpath(folder))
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

// A name is used as one path component, never as a path.
QString safeComponent(QString name) {
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name;
}

} // namespace

QString importFolderPath() {
    return QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Dalle Foto"));
}

bool isPhotoImport(const QString& path) {
    return standardized(path).startsWith(standardized(importFolderPath()));
}

QString copyToImportFolder(const QString& source, const std::optional<QString>& name,
                           const std::optional<QString>& mimeType) {
    const QFileInfo info(source);
    const QString base = name && !name->isEmpty() ? *name : info.completeBaseName();
    QString extension = info.suffix();
    if (extension.isEmpty() && mimeType)
        extension = preferredExtension(*mimeType);
    const QString target =
        makeItemFolder() + QLatin1Char('/') + safeComponent(nameWithExtension(base, extension));
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot copy into the import folder");
    return target;
}

QString writeToImportFolder(const QByteArray& data, const QString& name, const QString& mimeType) {
    const QString target = makeItemFolder() + QLatin1Char('/') +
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
