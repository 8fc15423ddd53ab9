/*
 * Shows the items held by AppModel through a FileListModel and paints each row with a
 * FileRowDelegate; both are created in the constructor. The selection is mirrored in both
 * directions between the view's selection model and AppModel. The syncingSelection_ flag stops an
 * update in one direction from coming back as an update in the other. A timer advances the
 * delegate's spinner phase while model_.isZaduravong() holds. That same state also blocks row
 * drags, drop positions and the list-changing menu entries. Drags are taken only when they carry
 * the row format and come from this view, and context menus are built afresh for each request.
 */
#include "ui/list/file_list_view.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/list/file_list_model.h"
#include "ui/list/file_row_delegate.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace vrix {

namespace {

// Every drag handler below refuses data for which this is false, including a null pointer.
bool carriesRows(const QMimeData* data) {
    return data != nullptr && data->hasFormat(QString::fromLatin1(FileListModel::rowsMimeType));
}

} // namespace

// Members are built in declaration order, so rows_ exists before delegate_ is given *rows_.
FileListView::FileListView(AppModel& model, QWidget* parent)
    : QListView(parent), model_(model), rows_(new FileListModel(model, this)),
      delegate_(new FileRowDelegate(*rows_, this)) {
    setModel(rows_);
    setItemDelegate(delegate_);
    setAccessibleName(Lingua::translate("File"));
    // Every row has the delegate's fixed height, so the view need not measure each one.
    setUniformItemSizes(true);
    // Thousands of rows arriving at once are laid out over several turns of the event loop.
    setLayoutMode(QListView::Batched);
    // With 2000 per batch, a list of 5000 rows is laid out in three passes.
    setBatchSize(2000);
    // The rows paint their alternating backgrounds and the selection themselves, inset from
    // the list's sides; the view's own stripes would span its whole width.
    setAlternatingRowColors(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Moves are the default action; dropEvent reports them back as copies.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The request arrives as customContextMenuRequested and is handled by the lambda connected
    // below.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFrameShape(QFrame::NoFrame);

    // The point is in viewport coordinates, as contextMenuAt expects, and the menu deletes itself
    // once closed.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QMenu* menu = contextMenuAt(point);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(viewport()->mapToGlobal(point));
    });
    // If the clicked row is in the selection, the whole selection is previewed; otherwise only
    // that row is. With A and B selected, double-clicking C previews {C}.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        QSet<QUuid> ids = selectedIds();
        if (const FileItem* item = rows_->itemAt(index.row()); item && !ids.contains(item->id))
            ids = {item->id};
        model_.preview(ids);
    });
    // Each change of the view's selection is pushed to the model, and each change of the model's
    // selection is pulled back; the flag breaks the loop.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { pushSelectionToModel(); });
    connect(&model_, &AppModel::selectionChanged, this, [this] { pullSelectionFromModel(); });
    // A reset (removal, reorder) drops the view's selection; the model's still holds.
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] { pullSelectionFromModel(); });

    // Each 80 ms tick bumps spinnerPhase_, hands it to the delegate and repaints the whole
    // viewport.
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        delegate_->setSpinnerPhase(++spinnerPhase_);
        viewport()->update();
    });
    connect(&model_, &AppModel::batchChanged, this, [this] { updateSpinner(); });
    // Brings the spinner and the selection in line with the model's state at construction.
    updateSpinner();
    pullSelectionFromModel();
}

void FileListView::updateSpinner() {
    // The timer is not restarted if it is already running, so repeated batchChanged signals keep a
    // steady rhythm. It stops as soon as the state ends.
    if (model_.isZaduravong() && !spinner_.isActive())
        spinner_.start();
    else if (!model_.isZaduravong())
        spinner_.stop();
}

QSet<QUuid> FileListView::selectedIds() const {
    return rows_->idsOf(selectionModel()->selectedRows());
}

void FileListView::pushSelectionToModel() {
    if (syncingSelection_)
        return;
    syncingSelection_ = true;
    // While the model handles the new set, its own selectionChanged reaches
    // pullSelectionFromModel, which returns at once.
    model_.setSelection(selectedIds());
    syncingSelection_ = false;
}

void FileListView::pullSelectionFromModel() {
    if (syncingSelection_)
        return;
    const QSet<QUuid>& wanted = model_.selection();
    // If the view already shows the same ids, nothing is cleared and reselected.
    if (wanted == selectedIds())
        return;
    syncingSelection_ = true;
    QItemSelection selection;
    for (const QUuid& id : wanted) {
        const int row = model_.rowOf(id);
        // Ids with no row, or with a row beyond the list model's count, are skipped. An empty
        // wanted set therefore clears the view's selection.
        if (row >= 0 && row < rows_->rowCount())
            selection.select(rows_->index(row), rows_->index(row));
    }
    // ClearAndSelect replaces the view's selection in one step, and the flag keeps the resulting
    // selectionChanged from being pushed back.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncingSelection_ = false;
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Always handled here, with or without a selection.
        model_.preview(model_.selection());
        event->accept();
        return;
    }
    // This matches the platform's Delete sequence, or Backspace with any modifiers, and removes
    // the model's selection.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        model_.remove(model_.selection());
        event->accept();
        return;
    }
    // All other keys keep the list's usual navigation and selection handling.
    QListView::keyPressEvent(event);
}

bool FileListView::event(QEvent* event) {
    // Space must reach keyPressEvent even where a shortcut would take it first.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

// Only the list's own rows are dropped here; files and data dragged from elsewhere are left
// to the window, which takes them for the whole of its area.
void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    // Rows dragged from any other view are refused too, even if they carry the same format.
    if (!carriesRows(event->mimeData()) || event->source() != this) {
        event->ignore();
        return;
    }
    QListView::dragEnterEvent(event);
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    // While the state holds, no drop position is accepted.
    if (!carriesRows(event->mimeData()) || event->source() != this || model_.isZaduravong()) {
        event->ignore();
        return;
    }
    QListView::dragMoveEvent(event);
}

void FileListView::dropEvent(QDropEvent* event) {
    if (!carriesRows(event->mimeData()) || event->source() != this) {
        event->ignore();
        return;
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex over = indexAt(point);
    // A drop below a row's centre inserts after that row, otherwise before it; a drop outside
    // every row appends. Over row 3, below its middle, row becomes 4.
    int row = rows_->rowCount();
    if (over.isValid()) {
        const QRect rect = visualRect(over);
        row = point.y() > rect.center().y() ? over.row() + 1 : over.row();
    }
    // The list model performs the move into column 0 under the root.
    rows_->dropMimeData(event->mimeData(), Qt::MoveAction, row, 0, {});
    // Accepted as a copy, so the drag's end never asks the Qt model to remove the rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Leaving the drag state and repainting clears the drop indicator.
    setState(NoState);
    viewport()->update();
}

void FileListView::startDrag(Qt::DropActions supportedActions) {
    if (model_.isZaduravong())
        return;
    // CopyAction is added so that the copy reported by dropEvent is among the drag's allowed
    // actions.
    QListView::startDrag(supportedActions | Qt::CopyAction);
}

QMenu* FileListView::contextMenuAt(const QPoint& viewportPoint) {
    const QModelIndex index = indexAt(viewportPoint);
    // A click on empty space, or on an index with no item, gets the empty-area menu.
    const FileItem* clicked = index.isValid() ? rows_->itemAt(index.row()) : nullptr;
    if (clicked == nullptr)
        return emptyAreaMenu();
    const QSet<QUuid> selection = model_.selection();
    // A right click inside the selection acts on all of it; outside the selection it acts only on
    // the clicked row.
    return itemMenu(selection.contains(clicked->id) ? selection : QSet<QUuid>{clicked->id});
}

QMenu* FileListView::itemMenu(const QSet<QUuid>& ids) {
    auto* menu = new QMenu(this);
    // The state is read once, when the menu is built, to disable the two entries that change the
    // list.
    const bool running = model_.isZaduravong();
    // Each entry's handler holds the model and the ids, never this view or the builder's
    // locals, so it stays valid for as long as the menu lives.
    AppModel* model = &model_;
    // The ids are copied into each handler. The model is the connection's context object, so the
    // connection ends if the model is destroyed.
    auto add = [menu, model, &ids](const char* title, void (AppModel::*action)(const QSet<QUuid>&),
                                   bool disabled = false) {
        QAction* entry = menu->addAction(Lingua::translate(title));
        entry->setEnabled(!disabled);
        QObject::connect(entry, &QAction::triggered, model,
                         [model, ids, action] { (model->*action)(ids); });
        return entry;
    };
    // Titles pass through Lingua::translate. The first four entries stay enabled in every state.
    add("Anteprima", &AppModel::preview);
    add("Apri", &AppModel::openOutputs);
    add("Mostra nella cartella", &AppModel::revealOutputs);
    add("Mostra originale nella cartella", &AppModel::revealSources);
    menu->addSeparator();
    add("Zaduravo di nuovo", &AppModel::resetToWaiting, running);
    add("Rimuovi dall'elenco", &AppModel::remove, running);
    return menu;
}

QMenu* FileListView::emptyAreaMenu() {
    auto* menu = new QMenu(this);
    const bool running = model_.isZaduravong();
    // Adding files is always enabled; it asks the model to show its importer.
    connect(menu->addAction(Lingua::translate("Aggiungi file…")), &QAction::triggered, this,
            [this] { model_.setShowImporter(true); });
    QAction* sort = menu->addAction(Lingua::translate("Ordina per nome"));
    sort->setEnabled(!running);
    connect(sort, &QAction::triggered, this, [this] {
        // The state is checked again at trigger time, since it may have begun while the menu was
        // open.
        if (!model_.isZaduravong())
            model_.sortItemsByName();
    });
    QAction* clear = menu->addAction(Lingua::translate("Svuota elenco"));
    clear->setEnabled(!running);
    connect(clear, &QAction::triggered, this, [this] {
        if (!model_.isZaduravong())
            model_.clearList();
    });
    return menu;
}

} // namespace vrix
