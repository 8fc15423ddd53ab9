#pragma once
// Paints one file row: thumbnail, name and info line, and the status at the trailing edge
// (the waiting badge or why the file cannot be converted, a spinner or bar while it runs, the
// output size and its change, the outputs and a reveal button, a skip or a failure). Rows are
// painted, never built from widgets, so long lists stay cheap.
#include <QStyledItemDelegate>
#include <optional>

namespace vrix {

class FileListModel;
struct FileItem;

// The change from the source's size to the outputs' as the row shows it: "−12%" or "+3%",
// nothing when either size is unknown, when it rounds to 0 or when it grew by more than 100%.
struct SizeChange {
    QString text;
    bool smaller = false;
};
std::optional<SizeChange> sizeChangeText(qint64 outputSize, qint64 sourceSize);

// "JPG", or "File" when the name has no extension.
QString upperExtension(const QString& fileName);

class FileRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;

    explicit FileRowDelegate(FileListModel& rows, QObject* parent = nullptr);

    // The spinner's step for running rows; the view advances it while a batch runs.
    void setSpinnerPhase(int phase) { spinnerPhase_ = phase; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a row's reveal button is, or an empty rectangle when the row has none.
    QRect revealButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    struct Row;
    Row rowAt(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    FileListModel& rows_;
    int spinnerPhase_ = 0;
};

} // namespace vrix
