// The menu bar: every item with its title and shortcut, the enabling rules, the options
// toggle, the format picker and the Help menu's links, in Italian.
#include "app/product_info.h"
#include "ui/shell/menu_commands.h"
#include "ui/shell_test_support.h"
#include "ui/ui_test_model.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;
using Command = AppCommands::Command;

namespace {

// A menu as "title: item | item | - | item" with shortcuts in brackets; sections as "[title]".
QString describe(const QMenu& menu) {
    // Builds one line per menu. A separator with text is a section header shown in brackets, and
    // an empty one is a dash. Shortcuts use PortableText, so they read the same on every platform,
    // for example Ctrl+Q.
    QStringList parts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            parts << (action->text().isEmpty() ? QStringLiteral("-")
                                               : QStringLiteral("[%1]").arg(action->text()));
        else if (action->shortcut().isEmpty())
            parts << action->text();
        else
            parts << QStringLiteral("%1 (%2)").arg(
                action->text(), action->shortcut().toString(QKeySequence::PortableText));
    }
    return menu.title() + QStringLiteral(": ") + parts.join(QStringLiteral(" | "));
}

} // namespace

class MenuCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;

private slots:
    // Starts the shell in Italian, with its settings in the temporary folder, once for the whole
    // class. The expected titles below depend on this.
    void initTestCase() { startShellTest(QStringLiteral("it"), settings_); }

    // The menus are described in order and the whole bar is compared at once, so any item that is
    // added, moved, renamed or given a new shortcut fails here.
    void everyMenuAndItemInOrder() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        QStringList menus;
        for (QAction* menu : window.menuBar()->actions())
            menus << describe(*menu->menu());
        const QStringList expected{
            "Vrix Converter: Informazioni su Vrix Converter | - | Impostazioni… (Ctrl+,) | - | "
            "Esci (Ctrl+Q)",
            "File: Aggiungi file… (Ctrl+O)",
            "Vista: Nascondi opzioni (Ctrl+Alt+I)",
            "Conversione: Zaduravo (Ctrl+Return) | Interrompi (Ctrl+.) | - | Formato di uscita | "
            "Preset | - | Ordina per nome | Rimuovi file completati | Svuota elenco "
            "(Ctrl+Shift+Backspace)",
            "Aiuto: Contratto di licenza (EULA) | Informativa sulla privacy | - | Sito di Vrix "
            "Converter | Scrivi allo sviluppatore…",
        };
        QCOMPARE(menus, expected);
        // The format submenu is checked on its own, with its four bracketed sections. The preset
        // submenu only has to hold some entry.
        QCOMPARE(
            describe(*commands.formatMenu()),
            QStringLiteral("Formato di uscita: [Immagini] | PNG | JPG | HEIC | TIFF | GIF | BMP | "
                           "[Documenti] | PDF | PDF unico (unisci i file) | Testo semplice (TXT) | "
                           "Rich Text (RTF) | Word (DOCX) | Pagina web (HTML) | [Video] | "
                           "Video MP4 | Video MOV (QuickTime) | GIF animata (da video) | [Audio] | "
                           "Audio M4A (AAC) | Audio WAV | Audio AIFF"));
        QVERIFY(!commands.presetMenu()->actions().isEmpty());
    }

    // With an empty list, only the remove-completed item and the format menu stay enabled.
    // Convert, stop, sort and clear are off.
    void enablingWithAnEmptyList() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        QVERIFY(!commands.action(Command::convert)->isEnabled());
        QVERIFY(!commands.action(Command::stop)->isEnabled());
        QVERIFY(!commands.action(Command::sortByName)->isEnabled());
        QVERIFY(!commands.action(Command::clearList)->isEnabled());
        QVERIFY(commands.action(Command::removeCompleted)->isEnabled());
        QVERIFY(commands.formatMenu()->menuAction()->isEnabled());
    }

    // A PNG target with only a video leaves convert off even though the list is not empty. Adding
    // a JPG gives an item that can be converted and turns convert on.
    void convertNeedsAnItemWithAPlan() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        t.model.selectFormat(OutputFormat::png);
        t.addFiles({QStringLiteral("clip.mp4")}); // a video cannot become a PNG
        // QTRY_VERIFY polls because the enabling follows the added files only after the event loop
        // runs.
        QTRY_VERIFY(commands.action(Command::sortByName)->isEnabled());
        QVERIFY(commands.action(Command::clearList)->isEnabled());
        QVERIFY(!commands.action(Command::convert)->isEnabled());

        t.addFiles({QStringLiteral("photo.jpg")});
        QTRY_VERIFY(commands.action(Command::convert)->isEnabled());
    }

    void duringABatch() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        t.model.selectFormat(OutputFormat::png);
        // Forty files keep the batch running long enough for the checks that follow.
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names << QStringLiteral("photo %1.jpg").arg(i);
        t.addFiles(names);
        QSignalSpy finished(&t.model, &AppModel::batchFinished);
        t.model.convert();
        QVERIFY(t.model.isZaduravong());
        // update() is called by hand so the enabled states reflect the running batch at once.
        commands.update();
        QVERIFY(!commands.action(Command::convert)->isEnabled());
        QVERIFY(commands.action(Command::stop)->isEnabled());
        QVERIFY(!commands.formatMenu()->menuAction()->isEnabled());
        QVERIFY(!commands.action(Command::sortByName)->isEnabled());
        QVERIFY(!commands.action(Command::removeCompleted)->isEnabled());
        QVERIFY(!commands.action(Command::clearList)->isEnabled());

        // Reached anyway (a shortcut before the enabling caught up): nothing changes.
        commands.action(Command::clearList)->setEnabled(true);
        commands.action(Command::clearList)->trigger();
        // The list must still hold all 40 items, so clearing is refused during the batch even when
        // the action fires.
        QCOMPARE(int(t.model.items().size()), 40);

        commands.action(Command::stop)->trigger();
        // After a stop the model is either stopping or already finished, so both states are
        // accepted.
        QVERIFY(t.model.isStopping() || !t.model.isZaduravong());
        commands.update();
        QVERIFY(!commands.action(Command::stop)->isEnabled()); // heard, while the jobs end
        // The count is checked first so that a batch which has already ended does not wait the
        // full 30 seconds.
        QVERIFY(finished.count() > 0 || finished.wait(30000));
        QTRY_VERIFY(commands.action(Command::clearList)->isEnabled());
        QVERIFY(!commands.action(Command::stop)->isEnabled());
    }

    // Runs the same batch through key presses: Ctrl+Return starts it and Ctrl+. stops it. The
    // window is shown and activated first so the shortcuts reach the actions.
    void stopShortcutReachesTheBatch() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        t.model.selectFormat(OutputFormat::png);
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names << QStringLiteral("shot %1.jpg").arg(i);
        t.addFiles(names);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy finished(&t.model, &AppModel::batchFinished);
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(t.model.isZaduravong());
        commands.update();
        QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);
        QVERIFY(t.model.isStopping() || !t.model.isZaduravong());
        QVERIFY(finished.count() > 0 || finished.wait(30000));
    }

    // The toggle's text follows the model's inspector flag, reading Nascondi while the inspector
    // shows and Mostra while it is hidden. Each trigger flips the flag.
    void optionsToggleFollowsTheModel() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        QAction* toggle = commands.action(Command::toggleOptions);
        t.model.setShowInspector(true);
        QTRY_COMPARE(toggle->text(), QStringLiteral("Nascondi opzioni"));
        toggle->trigger();
        QVERIFY(!t.model.showInspector());
        QTRY_COMPARE(toggle->text(), QStringLiteral("Mostra opzioni"));
        toggle->trigger();
        QVERIFY(t.model.showInspector());
    }

    // After the print destination, the checked format must be the one the destination wrote into
    // the settings.
    void formatPickerFollowsAndClearsTheDestination() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        t.model.applyDestination(Destination::print);
        commands.update();
        // The picker shows the format the destination put into the settings.
        QVERIFY(commands.formatAction(t.model.settings().format)->isChecked());

        // Picking a format by hand sets it and clears the destination. TIFF is expected checked
        // and PDF unchecked.
        commands.formatAction(OutputFormat::tiff)->trigger();
        QCOMPARE(t.model.settings().format, OutputFormat::tiff);
        QVERIFY(!t.model.destination().has_value());
        QVERIFY(commands.formatAction(OutputFormat::tiff)->isChecked());
        QVERIFY(!commands.formatAction(OutputFormat::pdf)->isChecked());
    }

    void fileAndHelpItems() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        QList<QUrl> opened;
        // The URL opener is replaced, so the website and mail links are recorded instead of
        // opened.
        commands.setUrlOpener([&opened](const QUrl& url) { opened << url; });

        commands.action(Command::addFiles)->trigger();
        // Add files only raises the model's importer flag, with no dialog shown here.
        QVERIFY(t.model.showImporter());

        // Before the main window installed the opener: the document is chosen, nothing opens.
        commands.action(Command::privacy)->trigger();
        QCOMPARE(t.model.legalDocument(), LegalDocument::privacy);

        QStringList windows;
        t.model.openWindowByID = [&windows](const QString& id) { windows << id; };
        commands.action(Command::eula)->trigger();
        QCOMPARE(t.model.legalDocument(), LegalDocument::eula);
        commands.action(Command::settings)->trigger();
        // The eula and settings items both open windows by id, in the order they were triggered.
        QCOMPARE(windows, (QStringList{"legal", "settings"}));

        commands.action(Command::website)->trigger();
        commands.action(Command::writeToDeveloper)->trigger();
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0], QUrl(QString::fromUtf8(product::website.data())));
        // The mail link is compared fully encoded, so the space in the subject must appear as %20.
        QCOMPARE(opened[1].toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:%1?subject=Vrix%20Converter")
                     .arg(QString::fromUtf8(product::supportEmail.data())));
    }

    // A well-formed address gives a mailto link with the product name as subject. An empty string,
    // or text with spaces, gives an empty URL.
    void mailLinkNeedsAnAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("link");
        QTest::newRow("address") << "help@vrix.example"
                                 << "mailto:help@vrix.example?subject=Vrix%20Converter";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("spaces") << "not an address"
                                << "";
    }
    void mailLinkNeedsAnAddress() {
        QFETCH(QString, address);
        QFETCH(QString, link);
        QCOMPARE(AppCommands::mailLink(address).toString(QUrl::FullyEncoded), link);
    }
};

QTEST_MAIN(MenuCommandsTest)
#include "menu_commands_test.moc"
