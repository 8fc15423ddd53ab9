// The settings window: its tabs in and out of a sandbox, the general controls, the reset, the
// preset lists, the authorised folders and the legal links.
#include "localization/lingua.h"
#include "ui/settings/settings_window.h"
#include "ui/ui_test_model.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Turns an Italian source text into what the window shows in the current language, so lookups by
// text work in any test language.
QString shownText(const char* italian) {
    return Lingua::translate(italian);
}

// Reads the tab titles in tab order, so the whole tab list can be compared at once.
QStringList tabTitles(const SettingsWindow& window) {
    QStringList titles;
    for (int i = 0; i < window.tabs()->count(); ++i)
        titles << window.tabs()->tabText(i);
    return titles;
}

// True when any QLabel below root, at any depth, has exactly this text. Partial matches do not
// count.
bool hasLabel(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

// Runs the test body with the sandbox variable set, then removes it.
struct Sandboxed {
    // Setting the variable makes FolderAccess take the process as sandboxed for windows built
    // while the guard lives. The destructor unsets it so later tests run outside the sandbox.
    Sandboxed() { qputenv("APP_SANDBOX_CONTAINER_ID", "vrix-test"); }
    ~Sandboxed() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }
};

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // If the real environment is already a sandbox, the cases outside it cannot be built, so the
    // whole class is skipped.
    void initTestCase() {
        if (FolderAccess::isSandboxed())
            QSKIP("the tests run inside a sandbox");
    }

    // Outside the sandbox three tabs are expected, with the first one selected and the tab area at
    // 540 by 500. With the guard set, Cartelle appears before Informazioni.
    void threeTabsOutsideTheSandboxFourInside() {
        UiTestModel t;
        SettingsWindow plain(t.model, &t.folders);
        QCOMPARE(tabTitles(plain), (QStringList{shownText("Generale"), shownText("Preset"),
                                                shownText("Informazioni")}));
        QCOMPARE(plain.tabs()->currentIndex(), 0);
        QCOMPARE(plain.tabs()->size(), QSize(540, 500));

        // The guard is declared halfway through, so only the second window sees the variable. Its
        // destructor runs when the function ends.
        Sandboxed sandbox;
        SettingsWindow sandboxed(t.model, &t.folders);
        QCOMPARE(tabTitles(sandboxed),
                 (QStringList{shownText("Generale"), shownText("Preset"), shownText("Cartelle"),
                              shownText("Informazioni")}));
    }

    void generalControlsWriteTheSettings() {
        UiTestModel t;
        SettingsWindow window(t.model, &t.folders);
        // The spin box is found by its translated name. Its range of 1 to 16 and its default of 4
        // are checked before any change.
        auto* count = findNamed<QSpinBox>(&window, shownText("Conversioni simultanee"));
        QVERIFY(count);
        QCOMPARE(count->minimum(), 1);
        QCOMPARE(count->maximum(), 16);
        QCOMPARE(count->value(), 4);
        // A new value must reach both the model and the stored settings at once, with no apply
        // step.
        count->setValue(9);
        QCOMPARE(t.model.settings().behavior.maxConcurrent, 9);
        QCOMPARE(t.storedSettings()->behavior.maxConcurrent, 9);

        auto* sound = findNamed<QCheckBox>(&window, shownText("Riproduci un suono"));
        QVERIFY(sound->isChecked());
        sound->click();
        QVERIFY(!t.model.settings().behavior.playSound);
        QVERIFY(!t.storedSettings()->behavior.playSound);
        findNamed<QCheckBox>(&window, shownText("Mostra i file nella cartella"))->click();
        QVERIFY(t.model.settings().behavior.revealInFinder);

        // Changes made elsewhere show at once.
        ConversionSettings s = t.model.settings();
        s.behavior.maxConcurrent = 2;
        s.behavior.playSound = true;
        t.model.setSettings(s);
        QCOMPARE(count->value(), 2);
        QVERIFY(sound->isChecked());
    }

    // Before the reset, the settings differ from the defaults by the email destination, the
    // concurrency and the suffix, and one custom preset exists. The reset must bring the settings
    // and the store back to ConversionSettings{} while the destination and the preset stay.
    void resetRestoresTheDefaultsOnly() {
        UiTestModel t;
        t.model.applyDestination(Destination::email);
        t.model.savePreset(QStringLiteral("Mio"));
        ConversionSettings s = t.model.settings();
        s.behavior.maxConcurrent = 12;
        s.output.suffix = "-x";
        t.model.setSettings(s);
        SettingsWindow window(t.model, &t.folders);
        findNamed<QPushButton>(&window, shownText("Ripristina impostazioni predefinite"))->click();
        QVERIFY(t.model.settings() == ConversionSettings{});
        QVERIFY(t.storedSettings() == ConversionSettings{});
        QCOMPARE(t.model.destination(), std::optional(Destination::email));
        QCOMPARE(t.model.customPresets().size(), std::size_t(1));
        // The spin box must show the default of 4 again, not only the model.
        QCOMPARE(findNamed<QSpinBox>(&window, shownText("Conversioni simultanee"))->value(), 4);
    }

    void presetLists() {
        UiTestModel t;
        SettingsWindow window(t.model, &t.folders);
        // The built-in presets in order, each with its summary.
        QWidget* previous = nullptr;
        // Every built-in preset needs a row found by its translated name, holding a label with its
        // translated summary.
        for (const Preset& preset : Preset::builtIn()) {
            QWidget* row = findNamed<QWidget>(&window, Lingua::translate(preset.name));
            QVERIFY2(row, preset.name.c_str());
            QVERIFY(hasLabel(row, Lingua::translate(preset.summary())));
            // Rows sit in their box in the order they were added.
            if (previous) {
                // Rows are compared through their parents. Each row's parent must come later among
                // the grandparent's children than the previous row's parent, which gives the order
                // of Preset::builtIn().
                const QObjectList& siblings = row->parentWidget()->parentWidget()->children();
                QVERIFY(siblings.indexOf(row->parentWidget()) >
                        siblings.indexOf(previous->parentWidget()));
            }
            previous = row;
        }
        // With no custom presets a placeholder label is expected. It must be gone once presets are
        // saved.
        const QString none = shownText("Nessun preset salvato. Puoi salvarne uno dal menu Preset.");
        QVERIFY(hasLabel(&window, none));

        t.model.savePreset(QStringLiteral("Primo"));
        t.model.savePreset(QStringLiteral("Secondo"));
        QVERIFY(!hasLabel(&window, none));
        QWidget* first = findNamed<QWidget>(&window, Lingua::translate(QStringLiteral("Primo")));
        QVERIFY(first);
        // The row's tool button deletes that preset. Only Secondo may remain, both in the model
        // and in the bytes stored under presetsKey.
        first->findChild<QToolButton*>()->click();
        QCOMPARE(t.model.customPresets().size(), std::size_t(1));
        QCOMPARE(t.model.customPresets().front().name, std::string("Secondo"));
        QVERIFY(t.store.value(AppModel::presetsKey).toByteArray().contains("Secondo"));
        QVERIFY(!t.store.value(AppModel::presetsKey).toByteArray().contains("Primo"));
    }

    // The test sets panel.answer to the folders the next add returns, and expects panel.runs to
    // count one run for each click.
    void foldersAddAndRevoke() {
        Sandboxed sandbox;
        UiTestModel t;
        SettingsWindow window(t.model, &t.folders);
        const QString empty =
            shownText("Nessuna cartella autorizzata. Quando zaduravo un file, il sistema ti "
                      "chiederà il permesso per la sua cartella.");
        QVERIFY(hasLabel(&window, empty));
        QVERIFY(findNamed<QPushButton>(&window, shownText("Aggiungi cartelle…")));

        // The folder is really created under the test directory, since its path is what the add
        // button receives and stores.
        const QString folder = t.dir.filePath(QStringLiteral("Fatture 2024"));
        QVERIFY(QDir().mkpath(folder));
        t.panel.answer = {folder};
        findNamed<QPushButton>(&window, shownText("Aggiungi cartelle…"))->click();
        QCOMPARE(t.panel.runs, 1);
        QCOMPARE(t.folders.folders().size(), 1);
        QVERIFY(!hasLabel(&window, empty));
        QWidget* row = findNamed<QWidget>(&window, QStringLiteral("Fatture 2024"));
        QVERIFY(row);
        QVERIFY(hasLabel(row, QStringLiteral("Fatture 2024")));
        const QString listed = t.folders.folders().first();
        // Besides its name, the row shows the parent path of the stored entry, with native
        // separators.
        QVERIFY(hasLabel(row, QDir::toNativeSeparators(QFileInfo(listed).path())));

        // Revoking must empty the list and the value stored under FolderAccess::storeKey, and
        // bring back the empty-list label.
        findNamed<QToolButton>(row, shownText("Revoca"))->click();
        QVERIFY(t.folders.folders().isEmpty());
        QVERIFY(hasLabel(&window, empty));
        QVERIFY(t.store.value(FolderAccess::storeKey).toList().isEmpty());
    }

    // Before openWindowByID is set, a click only records the document. Once it is set, a click
    // also asks for the window with the id legal.
    void legalLinksOpenTheLegalWindow() {
        UiTestModel t;
        SettingsWindow window(t.model, &t.folders);
        // Before the main window installs the opener nothing opens, but the document is set.
        findNamed<QPushButton>(&window, shownText("Privacy"))->click();
        QCOMPARE(t.model.legalDocument(), LegalDocument::privacy);

        QStringList opened;
        t.model.openWindowByID = [&opened](const QString& id) { opened << id; };
        findNamed<QPushButton>(&window, shownText("Contratto di licenza"))->click();
        QCOMPARE(t.model.legalDocument(), LegalDocument::eula);
        QCOMPARE(opened, QStringList{QStringLiteral("legal")});
    }

    // The version label only has to end with appVersionText(), so any text may come before the
    // version.
    void aboutShowsVersionAndSupportAddress() {
        UiTestModel t;
        SettingsWindow window(t.model, &t.folders);
        QLabel* mail = findNamed<QLabel>(&window, QStringLiteral("support@vrix-converter.example"));
        QVERIFY(mail);
        QVERIFY(mail->text().contains(QStringLiteral("mailto:support@vrix-converter.example")));
        bool versionShown = false;
        for (QLabel* label : window.findChildren<QLabel*>())
            versionShown = versionShown || label->text().endsWith(appVersionText());
        QVERIFY(versionShown);
    }

    // The window is built sandboxed, with one preset and one folder, so the preset rows, the
    // folder rows and the folders tab all exist. unnamedControls must then return nothing.
    void everyControlHasAnAccessibleName() {
        Sandboxed sandbox;
        UiTestModel t;
        t.model.savePreset(QStringLiteral("Mio"));
        t.folders.remember(t.dir.path());
        SettingsWindow window(t.model, &t.folders);
        QCOMPARE(unnamedControls(&window), QStringList());
    }

private:
    static QString appVersionText();
};

#include "ui/widgets/brand.h"
// Returns appVersionWithBuild from the brand header included just above.
QString SettingsWindowTest::appVersionText() {
    return vrix::appVersionWithBuild();
}

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
