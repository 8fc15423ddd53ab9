#include "ui/window/main_window.h"

#include "app/app_model.h"
#include "app/folder_access.h"
#include "localization/lingua.h"
#include "ui/legal/agreement_sheet.h"
#include "ui/list/file_list_view.h"
#include "ui/options/options_view.h"
#include "ui/options/preset_menu.h"
#include "ui/widgets/symbols.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/drop_zone.h"
#include "ui/window/folder_welcome_sheet.h"
#include "ui/window/notice_bar.h"
#include "ui/window/preview_window.h"
#include "ui/window/save_preset_prompt.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeySequence>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace vrix {

namespace {

// The inspector may be dragged between 290 and 420 points, and starts at or returns to 320.
constexpr int inspectorMinimumWidth = 290;
constexpr int inspectorIdealWidth = 320;
constexpr int inspectorMaximumWidth = 420;
// Pause between accepting the agreement and offering the folder sheet, so the two sheets do not
// follow one another instantly.
constexpr int folderWelcomeDelayMs = 400;
// The platform's default animation: ease in and out over 0.35 seconds.
constexpr int defaultAnimationMs = 350;
constexpr QEasingCurve::Type defaultAnimationCurve = QEasingCurve::InOutQuad;
namespace message {
// Said when a pick holds more than the picker takes at once.
constexpr const char* tooManyPhotos =
    "Puoi scegliere al massimo 50 elementi per volta: ho aggiunto i primi 50.";
} // namespace message

// The paths chosen in a non-native file dialog's views, folders included.
QStringList selectedPaths(const QFileDialog& dialog) {
    // The dialog's item views are found by object name; only a visible view counts, so whichever
    // of list or detail mode is showing supplies the selection, and a path selected in both is
    // added once.
    QStringList paths;
    for (const char* name : {"listView", "treeView"}) {
        const auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name));
        if (view == nullptr || !view->isVisible() || view->selectionModel() == nullptr)
            continue;
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
            // FilePathRole gives the path of the row, whether it is a file or a folder.
            const QString path = index.data(QFileSystemModel::FilePathRole).toString();
            if (!path.isEmpty() && !paths.contains(path))
                paths << path;
        }
    }
    return paths;
}

} // namespace

// The accent frame drawn over a non-empty list while files are dragged over the window.
// Clicks pass through to the list.
class DropHighlight : public QWidget {
public:
    // The frame ignores the mouse, watches its parent to follow its size, and starts hidden until
    // a drag targets the window.
    explicit DropHighlight(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        parent->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false lets the parent handle its own resize as usual.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    // The rectangle is inset by 5.5: 4 points of margin plus half the 3-point pen, so the stroke's
    // outer edge lands at 4.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 3);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by 4 points, the 3-point line kept inside the frame's border.
        painter.drawRoundedRect(QRectF(rect()).adjusted(5.5, 5.5, -5.5, -5.5), 8.5, 8.5);
    }
};

// The format names shown as chips in the drop zone, in display order.
QStringList MainWindow::dropZoneChips() {
    return {QStringLiteral("JPG"), QStringLiteral("PNG"),  QStringLiteral("HEIC"),
            QStringLiteral("PDF"), QStringLiteral("DOCX"), QStringLiteral("TXT"),
            QStringLiteral("MD"),  QStringLiteral("RTF"),  QStringLiteral("HTML")};
}

// Checks run from cheapest to broadest: any local-file URL, then image data, then each offered
// format by MIME name. A drag of only remote URLs or only "text/plain" returns false.
bool MainWindow::isAcceptableDrop(const QMimeData& data) {
    if (data.hasUrls())
        for (const QUrl& url : data.urls())
            if (url.isLocalFile())
                return true;
    if (data.hasImage())
        return true;
    // By the standard name, so data offered under an alias (application/x-pdf) is taken too.
    const QMimeDatabase types;
    for (const QString& format : data.formats()) {
        const QMimeType type = types.mimeTypeForName(format);
        // A format unknown to the database is compared as written.
        const QString name = type.isValid() ? type.name() : format;
        if (name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("video/")) ||
            name == QLatin1String("application/pdf"))
            return true;
    }
    return false;
}

MainWindow::MainWindow(AppModel& model, QWidget* parent)
    : QMainWindow(parent), model_(model), splitter_(new QSplitter(Qt::Horizontal, this)),
      column_(new QWidget(splitter_)), notice_(new NoticeBar(column_)),
      mainArea_(new QStackedWidget(column_)),
      dropZone_(new DropZoneView(model, dropZoneChips(), mainArea_)),
      listPane_(new QWidget(mainArea_)), list_(new FileListView(model, listPane_)),
      highlight_(new DropHighlight(listPane_)), bottomBar_(new BottomBar(model, column_)),
      inspector_(new OptionsView(model, splitter_)) {
    setAcceptDrops(true);
    setUnifiedTitleAndToolBarOnMac(true);

    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(notice_);
    columnLayout->addWidget(mainArea_, 1);
    columnLayout->addWidget(bottomBar_);
    // The column never gets smaller than this, and setInspectorWidth keeps to the same width
    // minimum.
    column_->setMinimumSize(minimumColumnWidth, minimumColumnHeight);

    auto* listLayout = new QVBoxLayout(listPane_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(list_);
    mainArea_->addWidget(dropZone_);
    mainArea_->addWidget(listPane_);

    inspector_->setMinimumWidth(inspectorMinimumWidth);
    inspector_->setMaximumWidth(inspectorMaximumWidth);
    splitter_->addWidget(column_);
    splitter_->addWidget(inspector_);
    // Neither pane can collapse, and with stretch factors 1 and 0 a window resize changes only the
    // column's width.
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, false);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // At the starting width of 940 the column gets 620 and the inspector 320.
    splitter_->setSizes({940 - inspectorIdealWidth, inspectorIdealWidth});
    splitter_->setHandleWidth(1);
    setCentralWidget(splitter_);

    buildToolbar();

    notice_->setClosable(true);
    // Closing the bar only clears the model's notice; the bar hides itself through noticeChanged.
    connect(notice_, &NoticeBar::closeRequested, this, [this] { model_.setNotice(std::nullopt); });
    connect(dropZone_, &DropZoneView::chooseRequested, this,
            [this] { model_.setShowImporter(true); });
    connect(dropZone_, &DropZoneView::photosRequested, this, [this] { choosePhotos(); });

    // Appends and resets both switch the stack at once, while the title update is coalesced.
    connect(&model_, &AppModel::itemsAppended, this, [this] {
        updateMainArea();
        scheduleTitle();
    });
    connect(&model_, &AppModel::itemsReset, this, [this] {
        updateMainArea();
        scheduleTitle();
    });
    connect(&model_, &AppModel::noticeChanged, this, [this] { updateNotice(); });
    connect(&model_, &AppModel::showInspectorChanged, this, [this] { updateInspector(); });
    inspectorAnimation_.setDuration(defaultAnimationMs);
    inspectorAnimation_.setEasingCurve(defaultAnimationCurve);
    connect(&inspectorAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& width) { setInspectorWidth(width.toInt()); });
    // The minimum width lowered for the animation is restored, and the inspector is hidden only if
    // the model still wants it hidden, so a finished closing animation leaves it hidden.
    connect(&inspectorAnimation_, &QVariantAnimation::finished, this, [this] {
        inspector_->setMinimumWidth(inspectorMinimumWidth);
        if (!model_.showInspector())
            inspector_->hide();
    });
    // The chooser is deferred to the next event-loop turn, so its modal loop does not run inside
    // the model's setter and signal emission.
    connect(&model_, &AppModel::showImporterChanged, this, [this] {
        if (model_.showImporter())
            QTimer::singleShot(0, this, [this] { chooseFiles(); });
    });
    connect(&model_, &AppModel::previewURLChanged, this, [this] { updatePreview(); });
    connect(&model_, &AppModel::showSavePresetChanged, this, [this] { showSavePreset(); });

    // The column's minimum (with the toolbar and, when open, the inspector) is the window's.
    resize(940, 640);
    // The initial sync brings every part in line with the model's current state.
    updateMainArea();
    updateTitle();
    updateNotice();
    updateInspector();
}

MainWindow::~MainWindow() {
    // The windows this one owns (preview, prompt, sheets) are deleted after this body, when
    // this is no longer a MainWindow: nothing they or the model signal on the way out may
    // reach it.
    disconnect(&model_, nullptr, this, nullptr);
    disconnect(&inspectorAnimation_, nullptr, this, nullptr);
    // Each child's connections to this window are cut as well.
    for (QObject* child : children())
        disconnect(child, nullptr, this, nullptr);
    // The preview and the save-preset prompt, children, go with this window without closing
    // (so without telling the model): the model's wish to show them goes too, or a window made
    // again could never be asked for them.
    if (model_.previewURL())
        model_.setPreviewURL(std::nullopt);
    model_.setShowSavePreset(false);
}

void MainWindow::buildToolbar() {
    // The toolbar cannot be moved, floated, hidden through its toggle action or its context menu.
    QToolBar* bar = addToolBar(Lingua::translate("Opzioni"));
    bar->setObjectName(QStringLiteral("mainToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setEnabled(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(18, 18));
    // The items sit at the trailing end, where primary actions go.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);

    // A help text's "{0}" is the command's shortcut in the platform's notation.
    auto addButton = [&](const char* title, const char* symbol, const char* help,
                         const QKeySequence& shortcut = {}) {
        QAction* action = bar->addAction(symbolIcon(symbol), Lingua::translate(title));
        const QString helpText = Lingua::translate(help).replace(
            QStringLiteral("{0}"), shortcut.toString(QKeySequence::NativeText));
        action->setToolTip(helpText);
        // Accessibility name and description go on the tool button the toolbar created for the
        // action.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            button->setAccessibleName(action->text());
            button->setAccessibleDescription(helpText);
        }
        return action;
    };
    // The button only raises the model's importer flag; the showImporterChanged handler opens the
    // chooser.
    connect(addButton("Aggiungi file", "plus", "Aggiungi file o cartelle ({0})",
                      QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, [this] { model_.setShowImporter(true); });
    connect(addButton("Dalle Foto", "photo.on.rectangle",
                      "Aggiungi foto e video dalla libreria di Foto"),
            &QAction::triggered, this, [this] { choosePhotos(); });

    auto* presets = new QToolButton(bar);
    presets->setText(Lingua::translate("Preset"));
    presets->setIcon(symbolIcon("wand.and.stars"));
    presets->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    presets->setPopupMode(QToolButton::InstantPopup);
    const QString presetHelp = Lingua::translate("Applica un preset");
    presets->setToolTip(presetHelp);
    presets->setAccessibleName(presets->text());
    presets->setAccessibleDescription(presetHelp);
    auto* presetMenu = new QMenu(presets);
    presets->setMenu(presetMenu);
    // The menu is refilled each time it opens, so it lists the presets as they are then, and
    // filled once here so it is never empty.
    connect(presetMenu, &QMenu::aboutToShow, this,
            [this, presetMenu] { fillPresetMenu(*presetMenu, model_); });
    fillPresetMenu(*presetMenu, model_);
    bar->addWidget(presets);

    connect(addButton("Opzioni", "sidebar.right", "Mostra o nascondi le opzioni ({0})",
                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)),
            &QAction::triggered, this, [this] {
                // animateInspector_ is true only while this setter runs; updateInspector, reached
                // through showInspectorChanged during the call, animates only toolbar toggles, and
                // changes from anywhere else jump.
                animateInspector_ = true;
                model_.setShowInspector(!model_.showInspector());
                animateInspector_ = false;
            });
}

void MainWindow::updateMainArea() {
    // An empty list shows the drop zone; the accent frame appears only over a non-empty list
    // during an acceptable drag, raised above the list.
    const bool empty = model_.items().empty();
    mainArea_->setCurrentWidget(empty ? static_cast<QWidget*>(dropZone_) : listPane_);
    highlight_->setVisible(targeted_ && !empty);
    if (!empty) {
        // The geometry is set here as well because the frame's event filter only catches later
        // resizes.
        highlight_->setGeometry(listPane_->rect());
        highlight_->raise();
    }
}

// titlePending_ folds a burst of changes into one call: thirty appends in one event-loop turn give
// a single updateTitle.
void MainWindow::scheduleTitle() {
    // The subtitle sums the whole list; many appends in a row make one update.
    if (titlePending_)
        return;
    titlePending_ = true;
    QTimer::singleShot(0, this, [this] { updateTitle(); });
}

void MainWindow::updateTitle() {
    // The flag is cleared first so any later change schedules a fresh update.
    titlePending_ = false;
    const QString title = Lingua::translate("Vrix Converter");
    const QString subtitle = Lingua::translate(model_.listSummary());
    // An empty summary leaves just the application name; otherwise both are joined by a dash.
    setWindowTitle(subtitle.isEmpty() ? title : title + QStringLiteral(" — ") + subtitle);
}

void MainWindow::updateNotice() {
    const std::optional<QString>& notice = model_.notice();
    notice_->setVisible(notice.has_value());
    if (notice)
        notice_->setText(Lingua::translate(*notice));
}

void MainWindow::updateInspector() {
    const bool shown = model_.showInspector();
    // The running state and current width are read before stopping, so a reversal mid-way starts
    // from where the inspector is: closing at 150 and reopened goes from 150 to 320.
    const bool moving = inspectorAnimation_.state() == QAbstractAnimation::Running;
    const int from = inspector_->isHidden() ? 0 : inspector_->width();
    inspectorAnimation_.stop();
    inspector_->setMinimumWidth(inspectorMinimumWidth);
    // Nothing happens if the inspector already matches the model and no animation was cut short.
    if (shown == !inspector_->isHidden() && !moving)
        return;
    // Shown again at its ideal width, the list giving way.
    const int to = shown ? inspectorIdealWidth : 0;
    // Without a toolbar toggle, or while the window is not visible, the inspector simply jumps to
    // its new state.
    if (!animateInspector_ || !isVisible()) {
        inspector_->setVisible(shown);
        if (shown)
            setInspectorWidth(to);
        return;
    }
    // On its way the column may be narrower than its minimum.
    inspector_->setMinimumWidth(0);
    inspector_->show();
    inspectorAnimation_.setStartValue(from);
    inspectorAnimation_.setEndValue(to);
    inspectorAnimation_.start();
}

void MainWindow::setInspectorWidth(int width) {
    // The handle's width is left out, and the column never drops below its minimum: a splitter 941
    // wide with a 1-point handle gives total 940, and width 320 leaves 620 for the column.
    const int total = splitter_->width() - splitter_->handleWidth();
    splitter_->setSizes({std::max(minimumColumnWidth, total - width), width});
}

// Repeated calls with the same value do nothing; otherwise both the drop zone and the list frame
// follow.
void MainWindow::setTargeted(bool targeted) {
    if (targeted_ == targeted)
        return;
    targeted_ = targeted;
    dropZone_->setTargeted(targeted);
    updateMainArea();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Unacceptable or missing data is refused without lighting anything.
    if (event->mimeData() == nullptr || !isAcceptableDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    // Each move is checked again so the drag keeps its accepted state; the highlight is left as it
    // is.
    if (event->mimeData() == nullptr || !isAcceptableDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event) {
    // The highlight goes off first, whatever happens to the drop.
    setTargeted(false);
    if (event->mimeData() == nullptr || !isAcceptableDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    // The model decides; a drop it cannot take is reported as ignored.
    if (model_.handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Files and folders, several at once. The dialog's own Open button only takes files in this
// mode, so it is rewired to take whatever is selected, folders included.
void MainWindow::chooseFiles() {
    // choosingFiles_ blocks a second chooser while exec runs its nested event loop, and a deferred
    // call finds nothing to do once the importer flag has been cleared.
    if (choosingFiles_ || !model_.showImporter())
        return;
    choosingFiles_ = true;
    QFileDialog dialog(this);
    // The non-native dialog is needed so its button box and item views can be found as child
    // widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList chosen;
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* open = box->button(QDialogButtonBox::Open)) {
            // All existing clicked connections of Open are cut, so only the handler below runs.
            QObject::disconnect(open, &QPushButton::clicked, nullptr, nullptr);
            connect(open, &QPushButton::clicked, &dialog, [&dialog, &chosen] {
                chosen = selectedPaths(dialog);
                // An empty view selection means a name was typed, so QFileDialog's own accept
                // handles it; otherwise done() closes directly, bypassing the file-only checks so
                // folders get through.
                if (chosen.isEmpty())
                    static_cast<QDialog&>(dialog).accept(); // a typed name: its own handling
                else
                    static_cast<QDialog&>(dialog).done(QDialog::Accepted);
            });
        }
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // A typed name is read back from the dialog after it closes.
    if (accepted && chosen.isEmpty())
        chosen = dialog.selectedFiles();
    choosingFiles_ = false;
    // The importer flag is lowered whatever the outcome, so the next request can open a chooser
    // again.
    model_.setShowImporter(false);
    // A cancelled or failed chooser changes nothing and says nothing.
    if (accepted && !chosen.isEmpty())
        model_.addFiles(chosen);
}

// The photo picker: pictures and videos from the user's pictures folder, at most 50 a pick.
void MainWindow::choosePhotos() {
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog.setMimeTypeFilters({QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                               QStringLiteral("image/heic"), QStringLiteral("image/heif"),
                               QStringLiteral("image/tiff"), QStringLiteral("image/gif"),
                               QStringLiteral("image/webp"), QStringLiteral("image/bmp"),
                               QStringLiteral("video/mp4"), QStringLiteral("video/quicktime")});
    // One filter for every picture and video, offered first.
    QStringList filters = dialog.nameFilters();
    // The text inside each filter's parentheses is gathered: "X (*.a *.b)" contributes "*.a *.b".
    QStringList patterns;
    for (const QString& filter : filters) {
        const qsizetype open = filter.indexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        if (open >= 0 && close > open)
            patterns << filter.mid(open + 1, close - open - 1);
    }
    filters.prepend(Lingua::translate("Dalle Foto") + QStringLiteral(" (") +
                    patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    dialog.setNameFilters(filters);
    // The combined filter, listing every pattern, is selected first.
    dialog.selectNameFilter(filters.front());
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList picked = dialog.selectedFiles();
    // Anything past maxPhotosPerPick is dropped from the end, keeping the dialog's order, and a
    // notice tells the user.
    if (picked.size() > maxPhotosPerPick) {
        picked = picked.mid(0, maxPhotosPerPick);
        model_.setNotice(QString::fromUtf8(message::tooManyPhotos));
    }
    if (!picked.isEmpty())
        model_.importPhotos(picked);
}

PreviewWindow* MainWindow::previewWindow() const {
    return preview_;
}

void MainWindow::updatePreview() {
    const std::optional<QString>& path = model_.previewURL();
    // With no preview wanted, an open window is closed; its finished handler then finds the model
    // already cleared.
    if (!path) {
        if (PreviewWindow* open = preview_)
            open->close();
        return;
    }
    PreviewWindow* window = preview_;
    if (window == nullptr) {
        window = new PreviewWindow(this);
        preview_ = window;
        // Closing the preview (a key, its close button, the model) clears the model's preview
        // while the window is still whole: once it is being destroyed, the model's signal
        // would reach it through this window. It goes with this window below.
        connect(window, &QDialog::finished, &model_, [model = &model_] {
            if (model->previewURL())
                model->setPreviewURL(std::nullopt);
        });
    }
    // One window is reused; the file is reloaded only when the path changes, so asking again for
    // the same file just raises the window.
    if (window->path() != *path)
        window->showFile(*path);
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showSavePreset() {
    SavePresetPrompt* prompt = savePrompt_;
    // When the flag drops, a visible prompt is rejected rather than destroyed here; it is deleted
    // on close.
    if (!model_.showSavePreset()) {
        if (prompt != nullptr && prompt->isVisible())
            prompt->reject();
        return;
    }
    if (prompt == nullptr) {
        prompt = new SavePresetPrompt(model_, this);
        prompt->setAttribute(Qt::WA_DeleteOnClose);
        savePrompt_ = prompt;
    }
    // open() shows the prompt window-modally without blocking this call.
    prompt->open();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Each show brings the stack and highlight in line; when first-run sheets are enabled the
    // check is queued until the show has completed.
    updateMainArea();
    if (firstRunSheets_)
        QTimer::singleShot(0, this, [this] { checkFirstRun(); });
}

void MainWindow::checkFirstRun() {
    // A hidden window gets no sheets; once accepted, the folder offer follows with no delay.
    if (!isVisible())
        return;
    if (AgreementSheet::isAccepted(QSettings())) {
        maybeShowFolderWelcome();
        return;
    }
    // A sheet already open is not doubled.
    if (findChild<AgreementSheet*>() != nullptr)
        return;
    auto* sheet = new AgreementSheet(model_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this] {
        // The sheet stays until the current version is accepted; any other way out brings it
        // back.
        if (AgreementSheet::isAccepted(QSettings()))
            acceptEULA();
        else
            QTimer::singleShot(0, this, [this] { checkFirstRun(); });
    });
    sheet->open();
}

void MainWindow::acceptEULA() {
    // The folder offer waits folderWelcomeDelayMs after the agreement closes.
    QTimer::singleShot(folderWelcomeDelayMs, this, [this] { maybeShowFolderWelcome(); });
}

void MainWindow::maybeShowFolderWelcome() {
    FolderAccess* access = FolderAccess::shared();
    // The offer is made only with a shared FolderAccess in a sandboxed build, never after it has
    // been shown, never when any folder is already granted, and never twice at once.
    if (access == nullptr || !FolderAccess::isSandboxed())
        return;
    QSettings store;
    if (store.value(QLatin1String(welcomeShownKey), false).toBool() || !access->folders().isEmpty())
        return;
    if (findChild<FolderWelcomeSheet*>() != nullptr)
        return;
    // Stored before the sheet shows: the offer is made once, whatever the answer.
    store.setValue(QLatin1String(welcomeShownKey), true);
    auto* sheet = new FolderWelcomeSheet(*access, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace vrix
