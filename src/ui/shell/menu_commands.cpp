/*
 * Builds the main window's menu bar and connects each menu action to the model. Each Command maps
 * to one QAction in actions_, and each output format to a checkable action in one exclusive group.
 * Handlers check the model's state again before acting, because a shortcut can fire before the
 * enabled states catch up. update() sets enabled states, the options item's text and the checked
 * format from the model. Model signals only start a zero-interval single-shot timer, so many
 * changes in one event-loop turn cost one update.
 */
#include "ui/shell/menu_commands.h"

#include "app/app_model.h"
#include "app/product_info.h"
#include "localization/lingua.h"
#include "ui/options/preset_menu.h"
#include "ui/shell/app_windows.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/translated.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace vrix {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QUrl AppCommands::mailLink(const QString& address) {
    QString subject = fromView(product::title);
    // Spaces are encoded by hand so the subject passes strict parsing: a title "A B" gives
    // mailto:address?subject=A%20B; other characters are not encoded.
    subject.replace(QLatin1Char(' '), QLatin1String("%20"));
    const QUrl link(QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + subject,
                    QUrl::StrictMode);
    // An empty QUrl means no link can be made: the URL is invalid, or the address is blank or
    // holds a space.
    if (!link.isValid() || address.trimmed().isEmpty() || address.contains(QLatin1Char(' ')))
        return {};
    return link;
}

AppCommands::AppCommands(QMainWindow& window, AppModel& model, QObject* parent)
    : QObject(parent), window_(window), model_(model),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    QMenuBar& bar = *window.menuBar();

    // The application menu: what the desktop's own application menu would hold.
    QMenu* application = bar.addMenu(Lingua::translate("Vrix Converter"));
    add(*application, Command::about,
        translatedText(QStringLiteral("Informazioni su Vrix Converter")));
    application->addSeparator();
    // add() returns the action, so its shortcut is set in the same statement.
    add(*application, Command::settings, translatedText(QStringLiteral("Impostazioni…")))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    application->addSeparator();
    add(*application, Command::quit, translatedText(QStringLiteral("Esci")))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* file = bar.addMenu(Lingua::translate("File"));
    add(*file, Command::addFiles, translatedText(QStringLiteral("Aggiungi file…")))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    QMenu* view = bar.addMenu(Lingua::translate("Vista"));
    // The text starts empty; update() sets it to show or hide according to the inspector state.
    add(*view, Command::toggleOptions, QString())
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));

    QMenu* conversion = bar.addMenu(Lingua::translate("Conversione"));
    add(*conversion, Command::convert, translatedText(QStringLiteral("Zaduravo")))
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    add(*conversion, Command::stop, translatedText(QStringLiteral("Interrompi")))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    conversion->addSeparator();

    formatMenu_ = conversion->addMenu(Lingua::translate("Formato di uscita"));
    // Parented to the submenu and exclusive, so checking one format unchecks the rest.
    formatGroup_ = new QActionGroup(formatMenu_);
    formatGroup_->setExclusive(true);
    for (FormatCategory category : allCases<FormatCategory>()) {
        // One section per category, in allCases order, with that category's formats beneath it.
        formatMenu_->addSection(Lingua::translate(rawValue(category)));
        for (OutputFormat format : formatsIn(category)) {
            QAction* item = formatMenu_->addAction(Lingua::translate(title(format)));
            item->setCheckable(true);
            formatGroup_->addAction(item);
            formatActions_.insert(format, item);
            connect(item, &QAction::triggered, this, [this, format] {
                // A click while isZaduravong() leaves the format unchanged, and update() then
                // checks the model's format again, so the menu does not keep the refused choice.
                if (!model_.isZaduravong())
                    model_.selectFormat(format);
                update();
            });
        }
    }

    presetMenu_ = conversion->addMenu(Lingua::translate("Preset"));
    // Filled now, before each showing and on every change of the custom presets, so presets added
    // elsewhere appear.
    fillPresetMenu(*presetMenu_, model_);
    connect(presetMenu_, &QMenu::aboutToShow, this,
            [this] { fillPresetMenu(*presetMenu_, model_); });
    connect(&model_, &AppModel::customPresetsChanged, this,
            [this] { fillPresetMenu(*presetMenu_, model_); });
    conversion->addSeparator();

    add(*conversion, Command::sortByName, translatedText(QStringLiteral("Ordina per nome")));
    add(*conversion, Command::removeCompleted,
        translatedText(QStringLiteral("Rimuovi file completati")));
    add(*conversion, Command::clearList, translatedText(QStringLiteral("Svuota elenco")))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace));
    // Running update just before the menu opens makes its states current even when a scheduled
    // update is still pending.
    connect(conversion, &QMenu::aboutToShow, this, &AppCommands::update);

    QMenu* help = bar.addMenu(Lingua::translate("Aiuto"));
    add(*help, Command::eula, translatedText(QStringLiteral("Contratto di licenza (EULA)")));
    add(*help, Command::privacy, translatedText(QStringLiteral("Informativa sulla privacy")));
    help->addSeparator();
    add(*help, Command::website, translatedText(QStringLiteral("Sito di Vrix Converter")));
    add(*help, Command::writeToDeveloper,
        translatedText(QStringLiteral("Scrivi allo sviluppatore…")));

    connect(action(Command::about), &QAction::triggered, this,
            [this] { showAboutPanel(&window_); });
    connect(action(Command::settings), &QAction::triggered, this,
            [this] { model_.openWindow(QLatin1String(AppWindows::settingsID)); });
    // Queued, so closeAllWindows runs from the event loop after the triggered signal returns
    // rather than inside the menu's handling.
    connect(action(Command::quit), &QAction::triggered, qApp, &QApplication::closeAllWindows,
            Qt::QueuedConnection);
    connect(action(Command::addFiles), &QAction::triggered, this,
            [this] { model_.setShowImporter(true); });
    connect(action(Command::toggleOptions), &QAction::triggered, this,
            [this] { model_.setShowInspector(!model_.showInspector()); });
    connect(action(Command::convert), &QAction::triggered, this, [this] {
        // Checked again here as well, since a shortcut can fire before update() has disabled the
        // action.
        if (!model_.isZaduravong() && model_.hasPendingItems())
            model_.convert();
    });
    connect(action(Command::stop), &QAction::triggered, this, [this] {
        // stop() is only asked for while a batch runs.
        if (model_.isZaduravong())
            model_.stop();
    });
    // A shortcut can reach these during a batch before the enabling catches up.
    connect(action(Command::sortByName), &QAction::triggered, this, [this] {
        if (!model_.isZaduravong())
            model_.sortItemsByName();
    });
    connect(action(Command::removeCompleted), &QAction::triggered, this, [this] {
        if (!model_.isZaduravong())
            model_.removeCompleted();
    });
    connect(action(Command::clearList), &QAction::triggered, this, [this] {
        if (!model_.isZaduravong())
            model_.clearList();
    });
    connect(action(Command::eula), &QAction::triggered, this, [this] { openLegalDocument(false); });
    connect(action(Command::privacy), &QAction::triggered, this,
            [this] { openLegalDocument(true); });
    connect(action(Command::website), &QAction::triggered, this,
            [this] { openUrl_(QUrl(fromView(product::website))); });
    // mailLink returns an empty URL for an unusable address, and the command then does nothing.
    connect(action(Command::writeToDeveloper), &QAction::triggered, this, [this] {
        const QUrl link = mailLink(fromView(product::supportEmail));
        if (!link.isEmpty())
            openUrl_(link);
    });

    updateTimer_ = new QTimer(this);
    updateTimer_->setSingleShot(true);
    // Restarting a pending zero-interval single-shot timer leaves one timeout, so a burst of
    // signals yields a single update after the current turn.
    updateTimer_->setInterval(0);
    connect(updateTimer_, &QTimer::timeout, this, &AppCommands::update);
    // Item changes arrive per row during a batch; the pending-items check walks the list, so
    // updates are gathered into one per turn of the event loop.
    for (auto signal :
         {&AppModel::itemsReset, &AppModel::settingsChanged, &AppModel::destinationChanged,
          &AppModel::batchChanged, &AppModel::showInspectorChanged, &AppModel::intakeFinished,
          &AppModel::batchFinished})
        connect(&model_, signal, this, &AppCommands::scheduleUpdate);
    connect(&model_, &AppModel::itemsAppended, this, &AppCommands::scheduleUpdate);
    connect(&model_, &AppModel::itemChanged, this, &AppCommands::scheduleUpdate);
    // Sets the initial states before any model signal arrives.
    update();
}

QAction* AppCommands::add(QMenu& menu, Command command, const QString& title) {
    QAction* item = menu.addAction(title);
    // action(command) finds the action by the key stored here.
    actions_.insert(command, item);
    return item;
}

void AppCommands::scheduleUpdate() {
    updateTimer_->start();
}

void AppCommands::update() {
    // Stopping the timer keeps a pending scheduled update from running again right after this one.
    updateTimer_->stop();
    const bool busy = model_.isZaduravong();
    const bool empty = model_.items().empty();
    action(Command::convert)->setEnabled(!busy && model_.hasPendingItems());
    // Once heard, the stop waits for the started jobs: asking again would change nothing.
    action(Command::stop)->setEnabled(busy && !model_.isStopping());
    // The whole format submenu is disabled while busy, not just its items.
    formatMenu_->menuAction()->setEnabled(!busy);
    action(Command::sortByName)->setEnabled(!busy && !empty);
    // Unlike sorting and clearing, removing completed files stays enabled on an empty list.
    action(Command::removeCompleted)->setEnabled(!busy);
    action(Command::clearList)->setEnabled(!busy && !empty);
    action(Command::toggleOptions)
        ->setText(model_.showInspector() ? translatedText(QStringLiteral("Nascondi opzioni"))
                                         : translatedText(QStringLiteral("Mostra opzioni")));
    // A format with no menu action gives null here, and no check mark changes.
    if (QAction* current = formatActions_.value(model_.settings().format))
        current->setChecked(true);
}

void AppCommands::openLegalDocument(bool privacy) {
    // The document is chosen on the model before the legal window is opened.
    model_.setLegalDocument(privacy ? LegalDocument::privacy : LegalDocument::eula);
    model_.openWindow(QLatin1String(AppWindows::legalID));
}

} // namespace vrix
