#include "ui/list/file_list_model.h"

#include "app/app_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace vrix {

FileListModel::FileListModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model), count_(static_cast<int>(model.items().size())) {
    connect(&model_, &AppModel::itemsAppended, this, [this](int first, int count) {
        if (count <= 0)
            return;
        // The model has already appended; a first beyond what we know means a reset was
        // missed, so start over rather than tell the view about rows out of order.
        if (first != count_) {
            beginResetModel();
            count_ = static_cast<int>(model_.items().size());
            endResetModel();
            return;
        }
        beginInsertRows({}, first, first + count - 1);
        count_ = first + count;
        endInsertRows();
    });
    connect(&model_, &AppModel::itemChanged, this, [this](int row) {
        if (row < 0 || row >= count_)
            return;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    });
    connect(&model_, &AppModel::itemsReset, this, [this] {
        beginResetModel();
        count_ = static_cast<int>(model_.items().size());
        endResetModel();
    });
}

const FileItem* FileListModel::itemAt(int row) const {
    const auto& items = model_.items();
    if (row < 0 || row >= count_ || static_cast<std::size_t>(row) >= items.size())
        return nullptr;
    return &items[static_cast<std::size_t>(row)];
}

QSet<QUuid> FileListModel::idsOf(const QModelIndexList& indexes) const {
    QSet<QUuid> ids;
    for (const QModelIndex& index : indexes)
        if (const FileItem* item = itemAt(index.row()))
            ids.insert(item->id);
    return ids;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    const FileItem* item = itemAt(index.row());
    if (item == nullptr)
        return {};
    switch (role) {
    case idRole:
        return item->id;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Names are shown exactly as they are, never through the translator.
        return item->fileName();
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions FileListModel::supportedDropActions() const {
    return Qt::MoveAction;
}

Qt::DropActions FileListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

QStringList FileListModel::mimeTypes() const {
    return {QString::fromLatin1(rowsMimeType)};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    for (const QUuid& id : idsOf(indexes))
        stream << id;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(rowsMimeType), encoded);
    return data;
}

bool FileListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                    const QModelIndex&) const {
    return data != nullptr && action == Qt::MoveAction &&
           data->hasFormat(QString::fromLatin1(rowsMimeType)) && !model_.isZaduravong();
}

bool FileListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QSet<QUuid> ids;
    QDataStream stream(data->data(QString::fromLatin1(rowsMimeType)));
    while (!stream.atEnd()) {
        QUuid id;
        stream >> id;
        ids.insert(id);
    }
    // A drop onto a row puts the items before it; below the last row, at the end.
    const int target = row >= 0 ? row : (parent.isValid() ? parent.row() : count_);
    model_.moveItems(ids, target);
    // The model has reordered and announced it; returning false keeps the view from removing
    // the dragged rows a second time.
    return false;
}

} // namespace vrix
