#pragma once
// The file list as a Qt item model over AppModel::items(). Rows mirror the model's list in
// order; the delegate reads each row's FileItem straight from AppModel, so the Qt model only
// tracks the row count and forwards change notifications. Internal drags carry item ids and
// end in AppModel::moveItems.
#include <QAbstractListModel>
#include <QSet>
#include <QUuid>

namespace vrix {

class AppModel;
struct FileItem;

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int idRole = Qt::UserRole + 1;
    static constexpr const char* rowsMimeType = "application/x-vrix-file-rows";

    explicit FileListModel(AppModel& model, QObject* parent = nullptr);

    AppModel& appModel() const { return model_; }
    // The item of a row, or null when the row is out of range.
    const FileItem* itemAt(int row) const;
    QSet<QUuid> idsOf(const QModelIndexList& indexes) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    AppModel& model_;
    int count_ = 0; // the rows the view has been told about
};

} // namespace vrix
