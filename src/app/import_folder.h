#pragma once
// The import folder: dropped data and picked photos are copied into
// <temporary folder>/Dalle Foto/<new UUID>/<name> before they join the list, and the batch
// sends the outputs of such copies to Downloads instead of next to the copy.
#include <QByteArray>
#include <QString>
#include <optional>

namespace vrix {

QString importFolderPath();
// True when the location lies in the import folder.
bool isPhotoImport(const QString& path);

// Copies a file into a new folder of its own inside the import folder, under the given name
// (or the source's name without its extension), with the source's extension (or, when it has
// none, the extension of the given MIME type) added unless the name already ends in it.
// Throws std::runtime_error when the folder cannot be made or the copy fails.
QString copyToImportFolder(const QString& source, const std::optional<QString>& name,
                           const std::optional<QString>& mimeType);
// The same for data that has no file of its own (a drop of image bytes).
QString writeToImportFolder(const QByteArray& data, const QString& name, const QString& mimeType);

} // namespace vrix
