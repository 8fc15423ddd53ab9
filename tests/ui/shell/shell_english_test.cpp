// The shell in English: the menu bar's titles, sections and format titles, the legal window's
// title, the About panel's credits; the product's name stays as it is.
#include "localization/lingua.h"
#include "ui/shell/app_windows.h"
#include "ui/shell/menu_commands.h"
#include "ui/shell_test_support.h"
#include "ui/ui_test_model.h"
#include "ui/widgets/brand.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

// Starts the shell with the language code "en" and compares its visible strings with fixed English
// text. A changed title, or a title moved within a menu, fails one of these comparisons.
class ShellEnglishTest : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;

    // Collects each action's text in menu order and skips actions with empty text, such as
    // separators, so the lists below hold titles only. A submenu shows up here as its own title.
    static QStringList titles(const QMenu& menu) {
        QStringList result;
        for (const QAction* action : menu.actions())
            if (!action->text().isEmpty())
                result << action->text();
        return result;
    }

private slots:
    void initTestCase() {
        startShellTest(QStringLiteral("en"), settings_);
        // Every comparison below uses literal English, so this check stops the run at once if the
        // language did not become "en".
        QCOMPARE(Lingua::code(), QStringLiteral("en"));
    }

    void menuBarInEnglish() {
        UiTestModel t;
        QMainWindow window;
        AppCommands commands(window, t.model);
        QStringList menus;
        QList<QStringList> items;
        // Every action on the bar is expected to carry a menu. The title lists follow the bar's
        // order, so items[0] belongs to the first menu, "Vrix Converter".
        for (QAction* menu : window.menuBar()->actions()) {
            menus << menu->text();
            items << titles(*menu->menu());
        }
        QCOMPARE(menus, (QStringList{"Vrix Converter", "File", "View", "Conversion", "Help"}));
        QCOMPARE(items[0], (QStringList{"About Vrix Converter", "Settings…", "Quit"}));
        QCOMPARE(items[1], (QStringList{"Add Files…"}));
        QCOMPARE(items[2], (QStringList{"Hide Options"}));
        QCOMPARE(items[3], (QStringList{"Convert", "Stop", "Output Format", "Presets",
                                        "Sort by Name", "Remove Completed Files", "Clear List"}));
        QCOMPARE(items[4], (QStringList{"License Agreement (EULA)", "Privacy Policy",
                                        "Vrix Converter Website", "Contact the Developer…"}));
        // The format submenu holds section headings as well as formats, and both kinds of title
        // are checked.
        const QStringList formats = titles(*commands.formatMenu());
        for (const char* section : {"Images", "Documents", "Video", "Audio"})
            QVERIFY2(formats.contains(QString::fromUtf8(section)), section);
        QVERIFY(formats.contains(QStringLiteral("Single PDF (Merge Files)")));
        // The title in the other language must not appear next to the English one.
        QVERIFY(!formats.contains(QStringLiteral("PDF unico (unisci i file)")));
        t.model.setShowInspector(false);
        // The toggle's text follows the model's inspector flag. QTRY_COMPARE retries because the
        // new text may arrive only once the event loop has run.
        QTRY_COMPARE(commands.action(AppCommands::Command::toggleOptions)->text(),
                     QStringLiteral("Show Options"));
    }

    void windowTitles() {
        UiTestModel t;
        AppWindows windows(t.model);
        windows.open(QStringLiteral("legal"));
        QCOMPARE(windows.window(QStringLiteral("legal"))->windowTitle(),
                 QStringLiteral("License and Privacy"));
        windows.open(QStringLiteral("main"));
        QCOMPARE(windows.window(QStringLiteral("main"))->windowTitle(),
                 QStringLiteral("Vrix Converter"));
    }

    void aboutPanelKeepsTheName() {
        const QString credits = aboutCredits(QStringLiteral("help@vrix.example"));
        QVERIFY(credits.contains(QStringLiteral("Developed by Vrix")));
        QVERIFY(credits.contains(QStringLiteral("Everything happens on your computer")));
        // The shown panel's labels are read directly: the product name and the "Version " line
        // with its build number stay as they are.
        QWidget* panel = showAboutPanel(nullptr);
        QStringList texts;
        for (QLabel* label : panel->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Vrix Converter")));
        QVERIFY(texts.contains(QStringLiteral("Version ") + appVersionWithBuild()));
        panel->close();
    }
};

QTEST_MAIN(ShellEnglishTest)
#include "shell_english_test.moc"
