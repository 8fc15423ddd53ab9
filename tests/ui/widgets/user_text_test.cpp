// The user's own text (preset names, folder names and paths, file names) shows exactly as
// typed wherever it appears: never translated (the interface runs in English here, and a user
// preset named like a table key stays as it is), never read as markup or shortcut markers.
#include "app/access_message.h"
#include "localization/lingua.h"
#include "ui/list/file_list_model.h"
#include "ui/list/file_list_view.h"
#include "ui/list/file_row_delegate.h"
#include "ui/options/options_view.h"
#include "ui/options/preset_menu.h"
#include "ui/settings/settings_window.h"
#include "ui/shell/file_dialog_folder_panel.h"
#include "ui/shell_test_support.h"
#include "ui/ui_test_model.h"
#include "ui/widgets/middle_elided_label.h"
#include "ui/widgets/user_text.h"
#include "ui/window/folder_welcome_sheet.h"
#include "ui/window/preview_window.h"

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <functional>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Names a person may well type, each of which some widget would otherwise change: a shortcut
// marker, markup, an entity, a window-title placeholder, and table keys ("Stampa" is "Print",
// "di" is "of").
const char* const userTexts[] = {
    "Foto & Web", "<b>Grassetto", "<font color=red size=7>Rosso", "1 &lt; 2", "Bozza [*]",
    "Stampa",     "Foto di Roma",
};

// What a label (or a tooltip, which is a label) shows of a text, as Qt reads it.
QString shownByLabel(const QString& text, Qt::TextFormat format = Qt::AutoText) {
    // A label parses its text as markup either when told to (RichText) or when it guesses so under
    // AutoText; for example "<b>Grassetto" looks like a tag to Qt::mightBeRichText, while "Foto &
    // Web" does not.
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    // Plain text is shown character for character, so it is returned as it stands and only the
    // widget's own handling can make it differ from what was typed.
    if (!rich)
        return text;
    // Parsing through a document yields the visible characters: as markup, "1 &lt; 2" reads "1 <
    // 2" and "<b>Grassetto" reads "Grassetto", neither equal to the typed name.
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A missing label gives a placeholder that no typed name equals, so the case fails on the
// comparison instead of crashing.
QString shownByLabel(const QLabel* label) {
    return label ? shownByLabel(label->text(), label->textFormat()) : QStringLiteral("(no label)");
}

// What a menu shows for an entry: its text as assistive technology reads it, shortcut
// markers taken out the way the menu draws them.
QString shownInMenu(QMenu& menu, const QAction* action) {
    // Entries are found by matching each accessible child's object to the action; with no
    // interface or no matching child the placeholder comes back and the comparison fails.
    QAccessibleInterface* items = QAccessible::queryAccessibleInterface(&menu);
    for (int i = 0; items && i < items->childCount(); ++i)
        if (QAccessibleInterface* item = items->child(i); item && item->object() == action)
            return item->text(QAccessible::Name);
    return QStringLiteral("(no entry)");
}

// Only an exact match on the stored text counts, so a widget that escaped or otherwise altered the
// name gives null and then "(no label)".
QLabel* labelWithText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// The id is fixed because presetMenu and settingsPresetRow look the entry up by it; only the name
// varies from case to case.
Preset userPreset(const QString& name) {
    Preset preset;
    preset.id = "user-1";
    preset.name = name.toStdString();
    return preset;
}

// A folder of the user's naming inside the test's folder.
QString makeFolder(UiTestModel& t, const QString& name) {
    // mkpath also makes nested folders, as needed for name + "/Uscite"; the path is returned
    // whether or not the folder could be made.
    QDir(t.dir.path()).mkpath(name);
    return QDir(t.dir.path()).filePath(name);
}

// shown is what the widget displays and typed is what it should display; shownAsTyped requires
// typed to contain the user's text and shown to equal typed.
struct Seen {
    QString shown;
    QString typed;
};

// Sets the variable for one case and removes it when the scope ends, so the settings folder cases
// run with it and no later case inherits it.
struct Sandboxed {
    Sandboxed() { qputenv("APP_SANDBOX_CONTAINER_ID", "vrix-test"); }
    ~Sandboxed() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }
};

// The menu is filled from a model holding only this one user preset; its entry is recognised by
// the id in the action's data.
Seen presetMenu(const QString& name) {
    UiTestModel t;
    t.model.setCustomPresets({userPreset(name)});
    QMenu menu;
    fillPresetMenu(menu, t.model);
    for (QAction* action : menu.actions())
        if (action->data().toString() == QStringLiteral("user-1"))
            return {shownInMenu(menu, action), name};
    return {QStringLiteral("(no entry)"), name};
}

// The preset's row is reached through its delete button, found by the translated tooltip; the name
// is the first label under the button's parent.
Seen settingsPresetRow(const QString& name) {
    UiTestModel t;
    t.model.setCustomPresets({userPreset(name)});
    SettingsWindow window(t.model, &t.folders);
    for (QToolButton* remove : window.findChildren<QToolButton*>())
        if (remove->toolTip() == Lingua::translate("Elimina il preset"))
            return {shownByLabel(remove->parentWidget()->findChild<QLabel*>()), name};
    return {QStringLiteral("(no row)"), name};
}

Seen settingsFolderName(const QString& name) {
    const Sandboxed sandbox;
    UiTestModel t;
    t.folders.remember(makeFolder(t, name));
    SettingsWindow window(t.model, &t.folders);
    return {shownByLabel(labelWithText(&window, name)), name};
}

// Remembering a subfolder named "Uscite" makes the typed name part of the parent path, which the
// elided label's tooltip is expected to show in full with native separators.
Seen settingsFolderParentTip(const QString& name) {
    const Sandboxed sandbox;
    UiTestModel t;
    t.folders.remember(makeFolder(t, name + QStringLiteral("/Uscite")));
    SettingsWindow window(t.model, &t.folders);
    auto* parent = window.findChild<MiddleElidedLabel*>();
    if (parent == nullptr)
        return {QStringLiteral("(no path)"), name};
    return {shownByLabel(parent->toolTip()), QDir::toNativeSeparators(makeFolder(t, name))};
}

Seen folderWelcome(const QString& name) {
    UiTestModel t;
    t.folders.remember(makeFolder(t, name));
    FolderWelcomeSheet sheet(t.folders);
    return {shownByLabel(labelWithText(&sheet, name)), name};
}

// The folder panel runs a modal dialog, so a zero-delay timer fires inside its event loop, reads
// the label carrying the message and rejects the dialog so run returns; with no modal file dialog,
// shown stays "(no dialog)".
Seen folderDialogMessage(const QString& name) {
    FolderPanelRequest request;
    request.message = folderAccessMessage(name, Lingua::shared());
    QString shown = QStringLiteral("(no dialog)");
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        shown = shownByLabel(labelWithText(dialog, request.message));
        dialog->reject();
    });
    FileDialogFolderPanel().run(request);
    return {shown, request.message};
}

// With a custom destination in the typed folder, the options view shows the path in an elided
// label; the expected text is the full stored path.
Seen customFolderTip(const QString& name) {
    UiTestModel t;
    ConversionSettings settings = t.model.settings();
    settings.output.destination = DestinationMode::custom;
    settings.output.customFolderPath = makeFolder(t, name).toStdString();
    t.model.setSettings(settings);
    OptionsView view(t.model);
    auto* folder = view.findChild<MiddleElidedLabel*>();
    if (folder == nullptr)
        return {QStringLiteral("(no folder)"), name};
    return {shownByLabel(folder->toolTip()),
            QString::fromStdString(*settings.output.customFolderPath)};
}

// A row skipped because its output exists: its tooltip quotes the output's name.
Seen listTooltip(const QString& name) {
    // JPEG output with the skip policy and an empty file already at the output's name makes the
    // conversion skip the row, so its status tooltip quotes that name.
    UiTestModel t;
    t.model.selectFormat(OutputFormat::jpeg);
    ConversionSettings settings = t.model.settings();
    settings.output.conflict = ConflictPolicy::skip;
    t.model.setSettings(settings);
    const QString source = t.dir.filePath(name + QStringLiteral(".png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    if (!picture.save(source, "PNG"))
        return {QStringLiteral("(no picture)"), name};
    QFile existing(t.dir.filePath(name + QStringLiteral(".jpg")));
    if (!existing.open(QIODevice::WriteOnly))
        return {QStringLiteral("(no output)"), name};
    existing.close();
    QSignalSpy added(&t.model, &AppModel::intakeFinished);
    t.model.addFiles({source});
    // The spy is made before the call, so it waits only if the signal has not arrived yet; a
    // finished wait of 10 s is not itself checked here.
    if (added.count() == 0)
        added.wait(10000);
    QSignalSpy finished(&t.model, &AppModel::batchFinished);
    t.model.convert();
    if (finished.count() == 0)
        finished.wait(30000);

    FileListView view(t.model);
    view.resize(700, 300);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return {QStringLiteral("(no window)"), name};
    // The delegate's own tooltip for the first row is the expected text; it must contain
    // "<name>.jpg", otherwise the case fails with that text in its message.
    const QModelIndex row = view.rows().index(0);
    const QRect rect = view.visualRect(row);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = rect;
    const QString typed = view.rowDelegate().shownTexts(option, row).tooltip;
    if (!typed.contains(name + QStringLiteral(".jpg")))
        return {QStringLiteral("(tooltip without the name: ") + typed + QStringLiteral(")"), name};
    // Hover along the row until the status mark answers.
    for (int x = rect.left(); x < rect.right(); x += 3) {
        // Help events are sent every 3 pixels along the row's middle; the first visible tooltip is
        // read and then hidden so it cannot carry over into the next case.
        const QPoint at(x, rect.center().y());
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        if (QToolTip::isVisible() && !QToolTip::text().isEmpty()) {
            const QString shown = shownByLabel(QToolTip::text());
            QToolTip::hideText();
            return {shown, typed};
        }
    }
    return {QStringLiteral("(no tooltip)"), typed};
}

Seen previewTitle(const QString& name) {
    UiTestModel t;
    const QString path = t.dir.filePath(name + QStringLiteral(".txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {QStringLiteral("(no file)"), name};
    file.write("testo");
    file.close();
    // The window is handed only a path; its title is expected to be the file name with extension.
    auto* preview = new PreviewWindow; // deletes itself on close
    preview->showFile(path);
    preview->show();
    // The title is read from the window handle, i.e. what the windowing system is given, so a
    // "[*]" placeholder would already have been processed by Qt there.
    const QString shown = preview->windowHandle()->title();
    preview->close();
    return {shown, name + QStringLiteral(".txt")};
}

} // namespace

class UserTextTest : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;

private slots:
    // Runs the interface in English and checks it, because the table-key cases only prove
    // something if a translation would change them.
    void initTestCase() {
        startShellTest(QStringLiteral("en"), settings_);
        QCOMPARE(Lingua::code(), QStringLiteral("en"));
        // The names below are keys of the table: translated, they would read otherwise.
        QCOMPARE(Lingua::translate(QStringLiteral("Stampa")), QStringLiteral("Print"));
        // Confirms both keys really translate, so a widget that translated user text would fail
        // the comparison.
        QCOMPARE(Lingua::translate(QStringLiteral("Foto di Roma")), QStringLiteral("Foto of Roma"));
    }

    void shownAsTyped_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("text");
        const char* const places[] = {
            "preset menu",         "settings preset row", "settings folder name",
            "settings folder tip", "folder welcome",      "folder dialog message",
            "custom folder tip",   "list tooltip",        "preview title",
        };
        // Each place is paired with every text, 9 × 7 = 63 rows; the place is stored as an index
        // into the function list of shownAsTyped, so both lists must keep the same order.
        for (int place = 0; place < int(std::size(places)); ++place)
            for (const char* text : userTexts)
                QTest::addRow("%s: %s", places[place], text) << place << QString::fromUtf8(text);
    }
    void shownAsTyped() {
        QFETCH(int, place);
        QFETCH(QString, text);
        // Order matches the places listed in shownAsTyped_data, one function per name.
        const std::function<Seen(const QString&)> places[] = {
            presetMenu,    settingsPresetRow,   settingsFolderName, settingsFolderParentTip,
            folderWelcome, folderDialogMessage, customFolderTip,    listTooltip,
            previewTitle,
        };
        const Seen seen = places[place](text);
        // Keeps a place from passing by returning an expected value that lacks the user's text,
        // such as a placeholder compared with itself.
        QVERIFY2(seen.typed.contains(text), qPrintable(seen.typed));
        QCOMPARE(seen.shown, seen.typed);
    }

    // Only the built-in presets' names are translated.
    void builtInPresetNamesAreTranslated() {
        UiTestModel t;
        QMenu menu;
        fillPresetMenu(menu, t.model);
        // The first built-in preset is looked up in the menu by its id and must show its
        // translated name.
        const Preset& web = Preset::builtIn().front();
        for (QAction* action : menu.actions())
            if (action->data().toString() == QString::fromStdString(web.id))
                QCOMPARE(shownInMenu(menu, action), Lingua::translate(web.name));
        // Makes the check meaningful: this name does have a different translation in the
        // interface's language.
        QVERIFY(Lingua::translate(web.name) != QString::fromStdString(web.name));
        // A user's preset that copies a built-in one's id under a name of its own is the user's.
        Preset copy = web;
        copy.name = "Stampa";
        // Same built-in id but a different name: the label shows the name untranslated, while the
        // unchanged built-in one is still translated.
        QCOMPARE(presetMenuLabel(copy), QStringLiteral("Stampa"));
        QCOMPARE(presetMenuLabel(web), Lingua::translate(web.name));
    }
};

QTEST_MAIN(UserTextTest)
#include "user_text_test.moc"
