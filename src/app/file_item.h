#pragma once
// One row of the file list and where it stands.
#include "model/file_kind.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace vrix {

struct FileItemStatus {
    // Declaration order matters: the first four are the finished statuses.
    enum class Kind { done, merged, skipped, failed, waiting, zaduravong };

    static FileItemStatus done(QList<QString> outputs, qint64 outputSize) {
        return {Kind::done, std::move(outputs), outputSize, {}, {}};
    }
    static FileItemStatus merged(const QString& output) {
        return {Kind::merged, {output}, 0, {}, {}};
    }
    static FileItemStatus skipped(QString reason, QString name = {}) {
        return {Kind::skipped, {}, 0, std::move(reason), std::move(name)};
    }
    static FileItemStatus failed(QString message, QString name = {}) {
        return {Kind::failed, {}, 0, std::move(message), std::move(name)};
    }
    static FileItemStatus waiting() { return {Kind::waiting, {}, 0, {}, {}}; }
    static FileItemStatus zaduravong() { return {Kind::zaduravong, {}, 0, {}, {}}; }

    Kind kind = Kind::waiting;
    QList<QString> outputs; // done: every output path; merged: the one merged PDF
    qint64 outputSize = 0;  // done: the outputs' total size in bytes
    QString text;           // skipped: the reason; failed: the message (Italian)
    // A file or folder name inside text, to be shown verbatim: display the text with
    // Lingua::translateKeeping(text, nameInText).
    QString nameInText;

    bool isFinished() const {
        return kind == Kind::done || kind == Kind::merged || kind == Kind::skipped ||
               kind == Kind::failed;
    }
    bool operator==(const FileItemStatus&) const = default;
};

struct FileItem {
    QUuid id;
    QString path; // the source as it was handed in (absolute, not normalised)
    FileKind kind = FileKind::unsupported;
    qint64 size = 0; // bytes at intake; 0 when it could not be read
    // The list picture: null until a thumbnail arrives, when views show the icon below.
    QImage thumbnail;
    QString iconName; // freedesktop icon name of the file's type, for views without a thumbnail
    // The type family's icon ("text-x-generic"), for themes that lack the exact one.
    QString genericIconName;
    FileItemStatus status = FileItemStatus::waiting();
    std::optional<double> progress; // nothing sets it today; every status change clears it

    QString fileName() const;
    // The first output when there is one, else the source.
    QString preferredFile() const;
    // The outputs of a done or merged item; empty otherwise.
    QList<QString> outputs() const;
};

} // namespace vrix
