// The preset menu entries: built-in presets, the user's own when there are any, the save entry;
// applying a preset and rebuilding the menu when it opens.
#include "localization/lingua.h"
#include "ui/options/preset_menu.h"
#include "ui/ui_test_model.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace vrix;
using namespace vrix::testing;

namespace {

// The menu as lines: "# header", preset names, "---" for the divider, the save entry.
QStringList entries(const QMenu& menu) {
    // Disabled actions are taken to be section headers and are written with a "# " prefix;
    // separators become "---".
    QStringList lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            lines << QStringLiteral("---");
        else if (!action->isEnabled())
            lines << QStringLiteral("# ") + action->text();
        else
            lines << action->text();
    }
    return lines;
}

QStringList builtInNames() {
    // Built-in names are translated the way the menu shows them.
    QStringList names;
    for (const Preset& preset : Preset::builtIn())
        names << Lingua::translate(preset.name);
    return names;
}

QAction* entryNamed(const QMenu& menu, const QString& text) {
    // Returns the first action whose text matches exactly, or null if none matches.
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class PresetMenuTest : public QObject {
    Q_OBJECT
private slots:
    void withoutUserPresets() {
        UiTestModel t;
        QMenu menu;
        fillPresetMenu(menu, t.model);
        // Nine built-in presets; the count is pinned here so the full layout below and the action
        // count in the button test stay in step with it.
        QCOMPARE(Preset::builtIn().size(), std::size_t(9));
        const QStringList expected =
            QStringList{QStringLiteral("# ") + Lingua::translate("Preset inclusi")} +
            builtInNames() +
            QStringList{QStringLiteral("---"),
                        Lingua::translate("Salva impostazioni attuali come preset…")};
        QCOMPARE(entries(menu), expected);
    }

    void savedPresetIsListedWhenTheMenuOpensAgain() {
        UiTestModel t;
        QMenu menu;
        // Unlike fillPresetMenu, this keeps the menu up to date, so a preset saved after setup
        // must appear the next time the menu opens.
        keepPresetMenuFilled(menu, t.model);
        t.model.savePreset(QStringLiteral("Foto di Roma"));
        // Emitting aboutToShow directly rebuilds the menu without showing a window.
        QMetaObject::invokeMethod(&menu, "aboutToShow");
        const QStringList expected =
            QStringList{QStringLiteral("# ") + Lingua::translate("Preset inclusi")} +
            builtInNames() +
            QStringList{QStringLiteral("# ") + Lingua::translate("I miei preset"),
                        // A user's name as typed, although "di" has an entry in the table.
                        QStringLiteral("Foto di Roma"), QStringLiteral("---"),
                        Lingua::translate("Salva impostazioni attuali come preset…")};
        QCOMPARE(entries(menu), expected);
        // A newly saved preset gets the "star" symbol.
        QCOMPARE(t.model.customPresets().front().symbol, std::string("star"));
    }

    void choosingAPresetClearsTheDestinationAndSetsItsFormat() {
        UiTestModel t;
        // A destination is applied first, to show that choosing a preset clears it.
        t.model.applyDestination(Destination::email);
        QMenu menu;
        fillPresetMenu(menu, t.model);
        // The last built-in preset is chosen; its format, image and document settings must all be
        // copied into the model.
        const Preset& preset = Preset::builtIn().back();
        entryNamed(menu, Lingua::translate(preset.name))->trigger();
        QVERIFY(!t.model.destination());
        QCOMPARE(t.model.settings().format, preset.format);
        QVERIFY(t.model.settings().image == preset.image);
        QVERIFY(t.model.settings().document == preset.document);
    }

    void saveEntryAsksForTheName() {
        UiTestModel t;
        QMenu menu;
        fillPresetMenu(menu, t.model);
        entryNamed(menu, Lingua::translate("Salva impostazioni attuali come preset…"))->trigger();
        // The save entry asks for a name rather than saving at once, so triggering it only sets
        // the model's flag.
        QVERIFY(t.model.showSavePreset());
    }

    void menuButtonCarriesTheSharedLabel() {
        UiTestModel t;
        QWidget host;
        QToolButton* button = makePresetMenuButton(t.model, &host);
        QCOMPARE(button->text(), Lingua::translate("Preset"));
        // The button's accessible name equals its visible label.
        QCOMPARE(button->accessibleName(), button->text());
        QVERIFY(button->menu());
        // Twelve actions: the "Preset inclusi" header, nine built-in presets, the divider and the
        // save entry, since there are no user presets.
        QCOMPARE(button->menu()->actions().size(), 12);
    }
};

QTEST_MAIN(PresetMenuTest)
#include "preset_menu_test.moc"
