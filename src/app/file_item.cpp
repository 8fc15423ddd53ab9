/*
 * Derives a row's file name, the outputs it wrote (only when done or merged) and the file to open,
 * which falls back to the source.
 */
#include "app/file_item.h"

#include <QFileInfo>

namespace vrix {

QString FileItem::fileName() const {
    return QFileInfo(path).fileName();
}

QList<QString> FileItem::outputs() const {
    if (status.kind == FileItemStatus::Kind::done || status.kind == FileItemStatus::Kind::merged)
        return status.outputs;
    return {};
}

QString FileItem::preferredFile() const {
    const QList<QString> written = outputs();
    return written.isEmpty() ? path : written.first();
}

} // namespace vrix
