// The main window: drop zone or list, drops onto the window, the accent frame, converting and
// stopping from the bottom bar, the count of files that cannot be converted, the target menu,
// the notice bar, the save-preset prompt, the preview, the folder welcome and the minimum size.
#include "app/folder_access.h"
#include "app/import_folder.h"
#include "localization/lingua.h"
#include "ui/list/file_list_model.h"
#include "ui/list/file_list_view.h"
#include "ui/list/file_row_delegate.h"
#include "ui/options/options_view.h"
#include "ui/ui_test_model.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/drop_zone.h"
#include "ui/window/folder_welcome_sheet.h"
#include "ui/window/main_window.h"
#include "ui/window/notice_bar.h"
#include "ui/window/preview_window.h"
#include "ui/window/save_preset_prompt.h"
#include "ui/window/target_menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace vrix;
using namespace vrix::testing;

namespace {

// The default settings store (first-run keys) and the import copies point into a folder of
// this run.
const bool privateConfig = [] {
    // The folder is static so it lives for the whole run, not just this initializer. Both XDG
    // variables point into it, so the settings store and the runtime folder used here stay apart
    // from the user's own. Unsetting the sandbox variable makes every test start unsandboxed,
    // unless the test sets the variable itself, as the folder-welcome tests do.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", config.path().toUtf8());
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    // The value only exists so that the lambda runs during static initialization, before any test
    // function; initTestCase names it so it is not reported unused.
    return true;
}();

// Writes a square of one colour, side pixels on each edge, in the format the extension of name
// selects. A failed save aborts the run with qFatal, because QVERIFY returns void on failure and
// cannot be used in a function that returns a path. Callers pass 900 when a batch must last long
// enough to be stopped, and 8 when only the count of files matters.
QString makePicture(const QTemporaryDir& dir, const QString& name, int side = 200) {
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    const QString path = dir.filePath(name);
    if (!picture.save(path))
        qFatal("could not write a test picture");
    return path;
}

// Checks the condition, then lets the event loop run for 10 ms through qWait, so queued signals,
// timers and animations move on between checks. A condition that is already true returns at once,
// without spinning the loop. The default limit is 20000 ms.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        // The deadline is tested only after the condition, so a condition that turns true on the
        // last pass still counts as met.
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The model is declared before the window, so it is built first and destroyed last; the window's
// initializer hands it t.model, which depends on that member order.
struct Window {
    UiTestModel t;
    MainWindow window{t.model};
    Window() {
        // With first-run sheets off, neither the agreement nor the welcome sheet covers the window
        // or appears as another top-level widget. Tests that need those sheets build a MainWindow
        // of their own.
        window.setFirstRunSheetsEnabled(false);
        window.show();
        // Inside a constructor, a failing QVERIFY only returns from the constructor: the failure
        // is recorded and the test method carries on with the window as it is.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Looks a button up by the translated form of its Italian label, so the lookup follows
    // whatever language Lingua is set to. The tests treat a null result as no such button.
    QPushButton* button(const char* italian) {
        return findNamed<QPushButton>(&window, Lingua::translate(italian));
    }
    // isVisible is true only when the widget and every one of its ancestors are shown, so a child
    // of a hidden page reads as not shown.
    bool shows(QWidget* widget) { return widget->isVisible(); }
};

// Sends a drag over the window and, when asked, drops it; returns whether it was accepted.
bool dragOnto(QWidget* target, QMimeData* data, bool drop) {
    // The centre of the target's own rect always lies inside it, whatever size the window has.
    const QPoint point = target->rect().center();
    // Sending the events directly skips the platform's drag machinery. Both copy and move are
    // offered, and the window's handler decides whether to accept.
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends here, with nothing dropped. With drop false, the result only tells
    // whether the drag would be taken, which the hover tests need without adding files.
    if (!enter.isAccepted() || !drop)
        return enter.isAccepted();
    // The drop carries the same data at the same point; its own accepted flag, not the enter's, is
    // what the function returns.
    QDropEvent dropped(QPointF(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The environment was already changed during static initialization; naming the variable
        // here keeps it referenced.
        Q_UNUSED(privateConfig);
        // These two names choose the store that QSettings() opens with no arguments. That way the
        // eula and welcome keys that the tests below remove and read all live in one store under
        // the private config folder.
        QCoreApplication::setOrganizationName(QStringLiteral("VrixTest"));
        QCoreApplication::setApplicationName(QStringLiteral("main_window_test"));
    }

    void dropZoneForAnEmptyListAndTheListOtherwise() {
        Window w;
        QVERIFY(w.shows(w.window.dropZone()));
        QVERIFY(!w.shows(w.window.fileList()));
        // A bare name with no folder is enough for the list to stop being empty.
        w.t.addFiles({QStringLiteral("a.jpg")});
        QVERIFY(!w.shows(w.window.dropZone()));
        QVERIFY(w.shows(w.window.fileList()));
        // The title is polled, so an update that reaches the window through the event loop is
        // still seen.
        QVERIFY(waitFor([&] {
            return w.window.windowTitle().contains(Lingua::translate(w.t.model.listSummary()));
        }));
        // Emptying the list again brings the drop zone back in place of the list.
        w.t.model.clearList();
        QVERIFY(w.shows(w.window.dropZone()));
    }

    void theWindowIsTheOnlyWindowShown() {
        Window w;
        // Any other top-level widget that exists, for example a sheet or prompt made in advance,
        // must be hidden; QVERIFY2 reports the class name of the first one that is shown.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != &w.window)
                QVERIFY2(!widget->isVisible(), widget->metaObject()->className());
    }

    void droppedFilesJoinTheList() {
        Window w;
        const QString first = makePicture(w.t.dir, QStringLiteral("uno.png"));
        const QString second = makePicture(w.t.dir, QStringLiteral("due.png"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        // The spy is made before the drop. Intake may finish while the drop is still being
        // handled, so each wait checks count() first; otherwise wait() would sit out its full time
        // for a signal that has already been sent.
        QSignalSpy intake(&w.t.model, &AppModel::intakeFinished);
        QVERIFY(dragOnto(&w.window, &data, true));
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QCOMPARE(w.t.model.items().size(), std::size_t(2));
        // Order is kept: the first URL in the drop is the first item.
        QCOMPARE(w.t.model.items()[0].path, first);
        // The targeted state is cleared by the drop itself, with no leave event sent.
        QVERIFY(!w.window.isTargeted());
        QVERIFY(w.shows(w.window.fileList()));
    }

    // Image data with no URL has no file behind it, so the model adds an import copy, which
    // isPhotoImport recognises by its path.
    void droppedPictureDataBecomesAnImportCopy() {
        Window w;
        QMimeData data;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        data.setImageData(picture);
        QSignalSpy intake(&w.t.model, &AppModel::intakeFinished);
        QVERIFY(dragOnto(&w.window, &data, true));
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QCOMPARE(w.t.model.items().size(), std::size_t(1));
        QVERIFY(isPhotoImport(w.t.model.items()[0].path));
    }

    // A screenshot tool offers the file and its picture: the file is added once, no copy.
    // Data offered under an alias name is taken and found.
    void aDroppedFileWithItsPictureIsAddedOnceAndAliasNamesAreTaken() {
        Window w;
        // The same file arrives as a URL and as image data. The test expects a single item, whose
        // path is the original file, not a copy made from the image data.
        const QString shot = makePicture(w.t.dir, QStringLiteral("Schermata.png"));
        QMimeData both;
        both.setUrls({QUrl::fromLocalFile(shot)});
        both.setImageData(QImage(shot));
        QSignalSpy intake(&w.t.model, &AppModel::intakeFinished);
        QVERIFY(dragOnto(&w.window, &both, true));
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QCOMPARE(w.t.model.items().size(), std::size_t(1));
        QCOMPARE(w.t.model.items()[0].path, shot);

        QMimeData pdf;
        // Only a type name and a short header are offered, with no URL. The item that results is
        // an import copy whose path ends in the .pdf suffix.
        pdf.setData(QStringLiteral("application/x-pdf"), "%PDF-1.4\n");
        // The spy still holds the first drop's signal; clearing it stops count() > 0 from passing
        // before the second intake ends.
        intake.clear();
        QVERIFY(dragOnto(&w.window, &pdf, true));
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        QCOMPARE(w.t.model.items().size(), std::size_t(2));
        QVERIFY(isPhotoImport(w.t.model.items()[1].path));
        QVERIFY(w.t.model.items()[1].path.endsWith(QStringLiteral(".pdf")));
    }

    void otherContentIsRefused() {
        Window w;
        QMimeData text;
        text.setText(QStringLiteral("just words"));
        // Plain text is checked at the enter stage only; a refusal must leave neither a targeted
        // state nor an item behind.
        QVERIFY(!dragOnto(&w.window, &text, false));
        QVERIFY(!w.window.isTargeted());
        QVERIFY(w.t.model.items().empty());
    }

    void dragOverAFilledListDrawsTheFrameOverTheList() {
        Window w;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(makePicture(w.t.dir, QStringLiteral("x.png")))});
        // Over the empty list the drop zone shows the hover itself.
        QVERIFY(dragOnto(&w.window, &data, false));
        QVERIFY(w.window.dropZone()->isTargeted());
        // One leave event is sent twice; sendEvent does not consume it, so it can be reused.
        QDragLeaveEvent leave;
        QApplication::sendEvent(&w.window, &leave);
        QVERIFY(!w.window.isTargeted());
        QVERIFY(!w.window.dropZone()->isTargeted());

        w.t.addFiles({QStringLiteral("a.jpg")});
        QVERIFY(dragOnto(&w.window, &data, false));
        QWidget* frame = nullptr;
        // The frame is found as a direct child of the list's parent that lets mouse events pass
        // through. If several children matched, the last one found would be the one checked.
        for (QWidget* child : w.window.fileList()->parentWidget()->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly))
            if (child->testAttribute(Qt::WA_TransparentForMouseEvents))
                frame = child;
        QVERIFY(frame != nullptr);
        QVERIFY(frame->isVisible());
        // The frame must cover the whole area that holds the list, not just the list.
        QCOMPARE(frame->size(), w.window.fileList()->parentWidget()->size());
        QApplication::sendEvent(&w.window, &leave);
        QVERIFY(!frame->isVisible());
    }

    void convertTurnsAWaitingPictureIntoADoneRow() {
        Window w;
        // The format is set first, so the only thing the button waits for is a picture in the
        // list.
        w.t.model.selectFormat(OutputFormat::jpeg);
        QPushButton* convert = w.button("Zaduravo");
        QVERIFY(convert != nullptr);
        QVERIFY(!convert->isEnabled()); // nothing to convert yet
        const QString source = makePicture(w.t.dir, QStringLiteral("Foto di Roma.png"));
        QSignalSpy intake(&w.t.model, &AppModel::intakeFinished);
        w.t.model.addFiles({source});
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        // The button is polled, since it becomes enabled some time after intake ends, not at the
        // moment the signal arrives.
        QVERIFY(waitFor([&] { return convert->isEnabled(); }));

        // The spy exists before the click, so a batch that finishes during the click's own
        // handling is still counted.
        QSignalSpy finished(&w.t.model, &AppModel::batchFinished);
        QTest::mouseClick(convert, Qt::LeftButton);
        QVERIFY(finished.count() > 0 || finished.wait(30000));
        const FileItem& item = w.t.model.items()[0];
        QCOMPARE(item.status.kind, FileItemStatus::Kind::done);
        QVERIFY(item.status.outputSize > 0);
        // A 600 by 48 option built from the list's own style lets the delegate report the texts it
        // would draw for row 0. After a conversion, the size text must not be empty.
        QStyleOptionViewItem option;
        option.initFrom(w.window.fileList());
        option.rect = QRect(0, 0, 600, 48);
        const auto shown = w.window.fileList()->rowDelegate().shownTexts(
            option, w.window.fileList()->rows().index(0));
        QVERIFY(!shown.size.isEmpty());
        // The summary shows, and nothing is left to convert.
        QVERIFY(waitFor([&] { return !convert->isEnabled(); }));
        QVERIFY(w.t.model.lastSummary().has_value());
    }

    void stopEndsTheBatchBetweenJobs() {
        Window w;
        auto settings = w.t.model.settings();
        // One job at a time, with 40 pictures of 900 pixels converted from JPEG to PNG, keeps the
        // batch running long enough for the stop to land between jobs.
        settings.behavior.maxConcurrent = 1;
        w.t.model.setSettings(settings);
        w.t.model.selectFormat(OutputFormat::png);
        QStringList sources;
        for (int i = 0; i < 40; ++i)
            sources << makePicture(w.t.dir, QStringLiteral("p%1.jpg").arg(i), 900);
        QSignalSpy intake(&w.t.model, &AppModel::intakeFinished);
        w.t.model.addFiles(sources);
        QVERIFY(intake.count() > 0 || intake.wait(10000));

        QSignalSpy finished(&w.t.model, &AppModel::batchFinished);
        QVERIFY(waitFor([&] { return w.button("Zaduravo")->isEnabled(); }));
        QTest::mouseClick(w.button("Zaduravo"), Qt::LeftButton);
        // The model must report a running batch right after the click returns, before the event
        // loop runs again.
        QVERIFY(w.t.model.isZaduravong());
        QPushButton* stop = nullptr;
        // The stop button is looked up again on each pass, since it may not exist or be shown yet.
        QVERIFY(waitFor([&] {
            stop = w.button("Interrompi");
            return stop != nullptr && stop->isVisible();
        }));
        QVERIFY(!w.button("Zaduravo")->isVisible());
        TargetMenu* target = w.window.bottomBar()->findChild<TargetMenu*>();
        // While the batch runs, the target menu is disabled, so the format cannot be changed from
        // the bar.
        QVERIFY(!target->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(finished.count() > 0 || finished.wait(60000));
        // At least one row still waiting shows that the stop ended the batch before all 40
        // pictures were done.
        int waiting = 0;
        for (const FileItem& item : w.t.model.items())
            waiting += item.status.kind == FileItemStatus::Kind::waiting ? 1 : 0;
        QVERIFY(waiting > 0);
        QVERIFY(w.t.model.lastSummary()->endsWith(QStringLiteral("interrotto")));
        QVERIFY(waitFor([&] { return w.button("Zaduravo")->isVisible(); }));
    }

    void countOfFilesThatCannotBeConverted() {
        Window w;
        w.t.model.selectFormat(OutputFormat::png);
        // One picture and one text file: the label counts the single file that cannot be
        // converted, while the button stays enabled for the picture.
        w.t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.txt")});
        QVERIFY(waitFor([&] {
            return findNamed<QLabel>(&w.window, Lingua::translate("1 non compatibile")) &&
                   findNamed<QLabel>(&w.window, Lingua::translate("1 non compatibile"))
                       ->isVisible();
        }));
        QVERIFY(w.button("Zaduravo")->isEnabled());
        // After the picture is removed and a second text file is added, the label switches to its
        // plural form and the button is disabled, because no convertible file remains.
        w.t.model.remove({w.t.model.items()[0].id});
        w.t.addFiles({QStringLiteral("c.txt")});
        QVERIFY(waitFor([&] {
            QLabel* two = findNamed<QLabel>(&w.window, Lingua::translate("2 non compatibili"));
            return two != nullptr && two->isVisible();
        }));
        QVERIFY(!w.button("Zaduravo")->isEnabled());
    }

    void targetMenuChecksOneEntryAndChooses() {
        Window w;
        TargetMenu* target = w.window.bottomBar()->findChild<TargetMenu*>();
        QVERIFY(target != nullptr);
        // The menu is rebuilt before it is read, so the entry marked "current" reflects the
        // model's latest choice. The lambda returns the text of each marked entry, and the test
        // expects exactly one.
        auto current = [&] {
            target->rebuildMenu();
            QStringList checked;
            for (QAction* action : target->entries()->actions())
                if (action->property("current").toBool())
                    checked << action->text();
            return checked;
        };
        w.t.model.applyDestination(Destination::email);
        QCOMPARE(current(), QStringList{Lingua::translate(title(Destination::email))});
        // The accessible name follows the model's target title, so it changes along with the
        // checked entry.
        QCOMPARE(target->accessibleName(), Lingua::translate(w.t.model.targetTitle()));

        // 6 destinations, 18 formats, 5 headers.
        const QList<QAction*> actions = target->entries()->actions();
        int entries = 0;
        for (QAction* action : actions)
            entries += (!action->isSeparator() && action->isEnabled()) ? 1 : 0;
        // 24 is the 6 destinations plus the 18 formats, so the 5 headers must be separators or
        // disabled entries.
        QCOMPARE(entries, 24);
        for (QAction* action : actions)
            if (action->text() == Lingua::translate(std::string(title(OutputFormat::tiff)))) {
                action->trigger();
                break;
            }
        QVERIFY(!w.t.model.destination());
        QCOMPARE(w.t.model.settings().format, OutputFormat::tiff);
        QCOMPARE(current(), QStringList{Lingua::translate(std::string(title(OutputFormat::tiff)))});
    }

    void noticeShowsAndCloses() {
        Window w;
        // The bar stays hidden while the model holds no notice.
        QVERIFY(!w.shows(w.window.noticeBar()));
        w.t.model.setNotice(QStringLiteral("Non sono riuscito a leggere un elemento trascinato."));
        QVERIFY(w.shows(w.window.noticeBar()));
        QCOMPARE(w.window.noticeBar()->text(),
                 Lingua::translate("Non sono riuscito a leggere un elemento trascinato."));
        QToolButton* close =
            findNamed<QToolButton>(w.window.noticeBar(), Lingua::translate("Chiudi"));
        QVERIFY(close != nullptr);
        // Closing goes through the model: the notice is cleared there, and the bar hides as a
        // result.
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!w.t.model.notice());
        QVERIFY(!w.shows(w.window.noticeBar()));
    }

    void savePresetPromptSavesANameAndClearsIt() {
        Window w;
        w.t.model.setShowSavePreset(true);
        SavePresetPrompt* prompt = nullptr;
        QVERIFY(waitFor([&] {
            prompt = w.window.findChild<SavePresetPrompt*>();
            return prompt != nullptr && prompt->isVisible();
        }));
        QCOMPARE(prompt->windowTitle(), QStringLiteral("Salva preset"));
        // A name made only of spaces saves nothing, and the field is emptied so the user can start
        // again.
        prompt->nameField()->setText(QStringLiteral("   "));
        prompt->save();
        QVERIFY(w.t.model.customPresets().empty());
        QVERIFY(prompt->nameField()->text().isEmpty());
        prompt->nameField()->setText(QStringLiteral("Per il blog"));
        QTest::mouseClick(findNamed<QPushButton>(prompt, Lingua::translate("Salva")),
                          Qt::LeftButton);
        QCOMPARE(w.t.model.customPresets().size(), std::size_t(1));
        QCOMPARE(w.t.model.customPresets()[0].name, std::string("Per il blog"));
        // The flag that shows the prompt goes back to false once a preset is saved; it is polled
        // because the change may arrive through the event loop.
        QVERIFY(waitFor([&] { return !w.t.model.showSavePreset(); }));
    }

    void previewOpensAndClosesWithEscape() {
        Window w;
        const QString picture = makePicture(w.t.dir, QStringLiteral("anteprima.png"));
        QSignalSpy intake(&w.t.model, &AppModel::intakeFinished);
        w.t.model.addFiles({picture});
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        // Previewing an item opens a window for its path. Escape in that window clears the model's
        // preview URL, and the window then goes away.
        w.t.model.preview({w.t.model.items()[0].id});
        QVERIFY(waitFor([&] { return w.window.previewWindow() != nullptr; }));
        PreviewWindow* preview = w.window.previewWindow();
        QCOMPARE(preview->path(), picture);
        QTest::keyClick(preview, Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !w.t.model.previewURL(); }));
        QVERIFY(waitFor([&] { return w.window.previewWindow() == nullptr; }));

        // The model closes it as well.
        w.t.model.preview({w.t.model.items()[0].id});
        QVERIFY(waitFor([&] { return w.window.previewWindow() != nullptr; }));
        // Clearing the URL from the model side closes the window too.
        w.t.model.setPreviewURL(std::nullopt);
        QVERIFY(waitFor([&] { return w.window.previewWindow() == nullptr; }));
        QVERIFY(!w.t.model.previewURL());
    }

    // Closing the main window while one of its own windows is open takes that window with it
    // and nothing it signals on the way reaches the dying main window (the sanitizer build
    // catches that); a main window made again offers them again.
    void itsOwnWindowsGoWithTheMainWindow() {
        // Removing the acceptance key makes the agreement sheet appear, since first-run sheets are
        // left on for this window. The model is declared before the unique_ptr, so it outlives
        // every window made here.
        QSettings().remove(QLatin1String(MainWindow::eulaAcceptedKey));
        UiTestModel t;
        const QString picture = makePicture(t.dir, QStringLiteral("anteprima.png"));
        QSignalSpy intake(&t.model, &AppModel::intakeFinished);
        t.model.addFiles({picture});
        QVERIFY(intake.count() > 0 || intake.wait(10000));
        auto window = std::make_unique<MainWindow>(t.model);
        window->show();
        QVERIFY(waitFor([&] {
            auto* sheet = window->findChild<AgreementSheet*>();
            return sheet != nullptr && sheet->isVisible();
        }));
        t.model.preview({t.model.items()[0].id});
        t.model.setShowSavePreset(true);
        QVERIFY(waitFor([&] {
            auto* prompt = window->findChild<SavePresetPrompt*>();
            return window->previewWindow() != nullptr && prompt != nullptr && prompt->isVisible();
        }));
        // QPointer goes null when its object is deleted, which shows that the preview and the
        // prompt were destroyed together with the main window, not just hidden.
        QPointer<PreviewWindow> preview = window->previewWindow();
        QPointer<SavePresetPrompt> prompt = window->findChild<SavePresetPrompt*>();
        window.reset();
        QVERIFY(preview.isNull());
        QVERIFY(prompt.isNull());
        // Both model flags are cleared as the main window goes, so a new window does not start
        // with stale state.
        QVERIFY(!t.model.previewURL());
        QVERIFY(!t.model.showSavePreset());

        // The second window has first-run sheets off, so the prompt it shows is the only sheet
        // present.
        window = std::make_unique<MainWindow>(t.model);
        window->setFirstRunSheetsEnabled(false);
        window->show();
        t.model.setShowSavePreset(true);
        QVERIFY(waitFor([&] {
            auto* again = window->findChild<SavePresetPrompt*>();
            return again != nullptr && again->isVisible();
        }));
    }

    void photoPickerTakesTheFirstFiftyAndSaysSo() {
        Window w;
        QTemporaryDir pictures;
        QStringList quoted;
        for (int i = 1; i <= 51; ++i) {
            // Two-digit, zero-padded numbers give names foto01 to foto51. Each name is quoted and
            // joined with spaces, which is how the dialog's file-name field takes several files at
            // once.
            const QString name = QStringLiteral("foto%1.png").arg(i, 2, 10, QLatin1Char('0'));
            makePicture(pictures, name, 8);
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        }
        // Picks all 51 in the picker as soon as it is up.
        QTimer picker;
        // The timer runs before the click and checks every 20 ms for a modal file dialog. Once one
        // is up, it stops itself, points the dialog at the folder, fills in all 51 names and
        // accepts.
        picker.setInterval(20);
        connect(&picker, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            picker.stop();
            dialog->setDirectory(pictures.path());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(quoted.join(QLatin1Char(' ')));
            static_cast<QDialog*>(dialog)->accept(); // the dialog's own Open
        });
        picker.start();
        QSignalSpy intake(&w.t.model, &AppModel::intakeFinished);
        QTest::mouseClick(findNamed<QToolButton>(&w.window, Lingua::translate("Dalle Foto")),
                          Qt::LeftButton);
        QVERIFY(intake.count() > 0 || intake.wait(20000));
        // One name over the limit of maxPhotosPerPick is enough: the extra file is dropped, and
        // the notice says so.
        QCOMPARE(w.t.model.items().size(), std::size_t(MainWindow::maxPhotosPerPick));
        QCOMPARE(w.t.model.notice(),
                 std::optional(QStringLiteral(
                     "Puoi scegliere al massimo 50 elementi per volta: ho aggiunto i primi 50.")));
        QVERIFY(w.shows(w.window.noticeBar()));
    }

    void cancelledFileChooserChangesNothing() {
        Window w;
        // After 200 ms, whatever modal widget is active is closed, which counts as cancelling the
        // chooser; if none is open by then, the timer does nothing.
        QTimer::singleShot(200, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        w.t.model.setShowImporter(true);
        // The model's flag resets after the cancel, and the test expects neither items nor a
        // notice.
        QVERIFY(waitFor([&] { return !w.t.model.showImporter(); }));
        QVERIFY(w.t.model.items().empty());
        QVERIFY(!w.t.model.notice());
    }

    void folderWelcomeOnlyWhenSandboxedAndOnce() {
        QSettings().remove(QLatin1String(MainWindow::welcomeShownKey));
        Window w;
        // The welcome reads folder access through the shared instance, so the fixture's folders
        // are installed before any call and removed at the end.
        FolderAccess::setShared(&w.t.folders);
        w.window.maybeShowFolderWelcome();
        // Without the sandbox variable, nothing is shown and the key is left unwritten, so a later
        // sandboxed run still sees a first time.
        QVERIFY(!QSettings().contains(QLatin1String(MainWindow::welcomeShownKey)));

        qputenv("APP_SANDBOX_CONTAINER_ID", "vrix-test");
        w.window.maybeShowFolderWelcome();
        // The key is written as soon as the sheet is offered, not when the sheet is closed.
        QVERIFY(QSettings().value(QLatin1String(MainWindow::welcomeShownKey)).toBool());
        QDialog* sheet = nullptr;
        QVERIFY(waitFor([&] {
            sheet = w.window.findChild<QDialog*>();
            return sheet != nullptr && sheet->isVisible();
        }));
        QPushButton* later = findNamed<QPushButton>(sheet, Lingua::translate("Più tardi"));
        QVERIFY(later != nullptr);
        QVERIFY(findNamed<QPushButton>(sheet, Lingua::translate("Scegli cartelle…")));
        // While no folder has been chosen, the sheet offers "Più tardi" and "Scegli cartelle…",
        // and its "Fatto" button stays hidden.
        QVERIFY(!findNamed<QPushButton>(sheet, Lingua::translate("Fatto"))->isVisible());
        QTest::mouseClick(later, Qt::LeftButton);
        QVERIFY(waitFor([&] { return w.window.findChild<QDialog*>() == nullptr; }));
        // Offered once.
        w.window.maybeShowFolderWelcome();
        // The short wait gives a sheet the chance to appear, so its absence below means it was not
        // offered.
        QTest::qWait(50);
        QVERIFY(w.window.findChild<QDialog*>() == nullptr);
        // The variable and the shared folders are reset here, so the tests that follow start
        // unsandboxed.
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        FolderAccess::setShared(nullptr);
    }

    void agreementFirstThenTheFolderWelcome() {
        QSettings().remove(QLatin1String(MainWindow::eulaAcceptedKey));
        QSettings().remove(QLatin1String(MainWindow::welcomeShownKey));
        // Both keys are removed and the sandbox variable is set, so on this window both sheets are
        // due; the agreement must come first.
        qputenv("APP_SANDBOX_CONTAINER_ID", "vrix-test");
        UiTestModel t;
        FolderAccess::setShared(&t.folders);
        MainWindow window(t.model);
        window.show();
        AgreementSheet* sheet = nullptr;
        QVERIFY(waitFor([&] {
            sheet = window.findChild<AgreementSheet*>();
            return sheet != nullptr && sheet->isVisible();
        }));
        // The folder welcome waits for the agreement.
        QVERIFY(window.findChild<FolderWelcomeSheet*>() == nullptr);
        QTest::mouseClick(findNamed<QPushButton>(sheet, Lingua::translate("Accetto")),
                          Qt::LeftButton);
        // Accepting stores the current agreement version under its key, not just a true value.
        QCOMPARE(QSettings().value(QLatin1String(MainWindow::eulaAcceptedKey)).toString(),
                 QString::fromLatin1(MainWindow::currentEulaVersion));
        QElapsedTimer sinceAccept;
        sinceAccept.start();
        FolderWelcomeSheet* welcome = nullptr;
        QVERIFY(waitFor([&] {
            welcome = window.findChild<FolderWelcomeSheet*>();
            return welcome != nullptr && welcome->isVisible();
        }));
        // The welcome appears no sooner than 350 ms after the agreement is accepted, measured from
        // the click.
        QVERIFY(sinceAccept.elapsed() >= 350);
        QVERIFY(window.findChild<AgreementSheet*>() == nullptr ||
                !window.findChild<AgreementSheet*>()->isVisible());
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
        FolderAccess::setShared(nullptr);
    }

    void everyControlHasAName() {
        Window w;
        w.t.addFiles({QStringLiteral("a.jpg")});
        w.t.model.setNotice(QStringLiteral("Non sono riuscito a leggere un elemento trascinato."));
        // The short wait lets the list and the notice bar show, so their buttons are part of the
        // check.
        QTest::qWait(20);
        QStringList unnamed;
        // A visible button passes if it has an accessible name or text. Class names of the ones
        // that fail are collected and printed together.
        for (QAbstractButton* button : w.window.findChildren<QAbstractButton*>())
            if (button->isVisible() && button->accessibleName().isEmpty() &&
                button->text().isEmpty())
                unnamed << QString::fromLatin1(button->metaObject()->className());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        for (const char* name : {"Aggiungi file", "Dalle Foto", "Preset", "Opzioni"})
            QVERIFY2(findNamed<QToolButton>(&w.window, Lingua::translate(name)) != nullptr, name);
    }

    void optionsButtonShowsAndHidesTheInspector() {
        Window w;
        QWidget* inspector = w.window.findChild<OptionsView*>();
        QVERIFY(inspector != nullptr);
        QVERIFY(w.t.model.showInspector());
        QVERIFY(inspector->isVisible());
        // The inspector is shown by default, and its starting width is taken as the ideal that
        // later animations must return to.
        const int ideal = inspector->width();
        QToolButton* options = findNamed<QToolButton>(&w.window, Lingua::translate("Opzioni"));
        QVariantAnimation& animation = w.window.inspectorAnimation();

        // The column slides out, easing in: a quarter of the way through it has moved less
        // than a quarter of its width.
        QTest::mouseClick(options, Qt::LeftButton);
        QVERIFY(!w.t.model.showInspector());
        QCOMPARE(animation.state(), QAbstractAnimation::Running);
        QCOMPARE(animation.easingCurve().type(), QEasingCurve::InOutQuad);
        QCOMPARE(animation.duration(), 350);
        // Jumping the animation to 350/4 = 87 ms gives t ≈ 0.249. With InOutQuad, the eased value
        // is 2 × 0.249² ≈ 0.124, so the column has lost only about an eighth of its width and
        // stays above three quarters of the ideal.
        animation.setCurrentTime(animation.duration() / 4);
        QVERIFY(inspector->isVisible());
        QVERIFY2(inspector->width() > ideal * 3 / 4 && inspector->width() < ideal,
                 qPrintable(QString::number(inspector->width())));
        // When the slide ends, the column is hidden, not left at zero width.
        QVERIFY(waitFor([&] { return !inspector->isVisible(); }, 2000));

        // It slides back in to its ideal width.
        QTest::mouseClick(options, Qt::LeftButton);
        // On the way back, the column is shown at once and then grows; waiting for the stopped
        // state confirms that it ends at exactly the ideal width.
        QVERIFY(inspector->isVisible());
        QVERIFY(waitFor([&] { return animation.state() == QAbstractAnimation::Stopped; }, 2000));
        QCOMPARE(inspector->width(), ideal);

        // The menu command and other changes of the model switch it at once.
        w.t.model.setShowInspector(false);
        QVERIFY(!inspector->isVisible());
        w.t.model.setShowInspector(true);
        QVERIFY(inspector->isVisible());
        QCOMPARE(inspector->width(), ideal);
    }

    void doubleClickPreviewsTheRow() {
        Window w;
        w.t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        FileListView* list = w.window.fileList();
        QVERIFY(waitFor([&] {
            // The row's rect is valid only once the list has laid out the second row, so the click
            // lands on it.
            return list->isVisible() && list->visualRect(list->rows().index(1)).isValid();
        }));
        const QPoint second = list->visualRect(list->rows().index(1)).center();
        // A single click comes first, as a real double-click follows one; the double-click event
        // is then sent straight to the viewport at the same point.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(second),
                          QPointF(list->viewport()->mapToGlobal(second)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &twice);
        QCOMPARE(w.t.model.previewURL(), std::optional(w.t.model.items()[1].path));
    }

    void windowIsNeverSmallerThanItsMinimum() {
        Window w;
        // Hiding the inspector leaves only the list column, so the minimum width checked is that
        // of the column alone.
        w.t.model.setShowInspector(false);
        // 300 by 200 is below the minimum; the window is expected to clamp its size rather than
        // shrink further.
        w.window.resize(300, 200);
        QTest::qWait(20);
        QVERIFY(w.window.width() >= MainWindow::minimumColumnWidth);
        QVERIFY(w.window.height() >= MainWindow::minimumColumnHeight);
    }
};

// QTEST_MAIN supplies main(): it creates the application object and runs each private slot in the
// order it is declared, with initTestCase first.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
