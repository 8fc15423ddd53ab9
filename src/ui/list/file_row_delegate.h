#pragma once
// Paints one file row: thumbnail, name and info line, and the status at the trailing edge
// (the waiting badge or why the file cannot be converted, a spinner or bar while it runs, the
// output size and its change, the outputs and a reveal button, a skip or a failure). Rows are
// painted, never built from widgets, so long lists stay cheap.
#include <QStyledItemDelegate>
#include <optional>

namespace vrix {

class FileListModel;
class Lingua;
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

    // The translator the row texts go through; the program's own unless one is given.
    void setTranslator(const Lingua* lingua) { lingua_ = lingua; }

    // The spinner's step for running rows; the view advances it while a batch runs.
    void setSpinnerPhase(int phase) { spinnerPhase_ = phase; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The texts a row shows, as painted (for accessibility and tests).
    struct ShownTexts {
        QString name;
        QString info;
        QString status;     // badge target, label, or failure message
        QString tooltip;    // the reason or message behind the status
        QString size;       // done: the outputs' size
        QString sizeChange; // done: "−12%" and the like
        QString outputs;    // done: the output's name or the count of outputs
    };
    ShownTexts shownTexts(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Where a row's reveal button is, or an empty rectangle when the row has none.
    QRect revealButtonRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    struct Row;
    Row rowAt(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QString translate(const QString& italian) const;
    QString translateStatus(const QString& italian, const QString& fileName) const;

    FileListModel& rows_;
    const Lingua* lingua_ = nullptr;
    int spinnerPhase_ = 0;
};

} // namespace vrix
