#pragma once
// The import folder: dropped data and picked photos are copied into
// <private folder>/Dalle Foto/<new UUID>/<name> before they join the list, and the batch
// sends the outputs of such copies to Downloads instead of next to the copy.
//
// The private folder belongs to the user alone (mode 0700, owned by the user, not a link, as
// checked on every use), so other users of the machine can neither read the copies nor swap
// them: <XDG_RUNTIME_DIR>/vrix-converter when the runtime folder is sound and has room,
// else <temporary folder>/vrix-converter-<uid>, else (when someone else holds that name) a
// new folder of this run in the temporary folder. Nothing deletes the copies; the system's
// cleaning of those folders does.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vrix {

// The import folder to copy a file of the given size into, made or checked now.
// Throws std::runtime_error when no private folder can be had.
QString importFolderPath(qint64 bytesToCopy = 0);
// True when the location lies in the import folder (wherever the folder is this time).
bool isPhotoImport(const QString& path);

// Copies a file into a new folder of its own inside the import folder, under the given name
// (or the source's name without its extension), with the source's extension (or, when it has
// none, the extension of the given MIME type) added unless the name already ends in it.
// Throws std::runtime_error when the folder cannot be made or the copy fails, WorkStopped when
// the program quits during the copy; either way nothing of the copy stays.
QString copyToImportFolder(const QString& source, const std::optional<QString>& name,
                           const std::optional<QString>& mimeType);
// The same for data that has no file of its own (a drop of image bytes).
QString writeToImportFolder(const QByteArray& data, const QString& name, const QString& mimeType);

} // namespace vrix
