// The main window's screenshot scenes: the empty window with its drop zone, a list of mixed
// files, a batch running and one finished, a notice, and a drag over the list, at the default
// and at the minimum size.
#include "app/app_model.h"
#include "screenshots/screenshot_scenes.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/main_window.h"
#include "ui/window/target_menu.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

namespace vrix {

namespace {

// Every window opens at this size; the minimum variants then shrink to the window's
// minimumSizeHint.
constexpr QSize defaultSize(940, 640);

// One size variant: the suffix added to a scene's name, and whether the window is shrunk to its
// minimum.
struct Size {
    const char* suffix;
    bool minimum;
};
// Two entries, so each sized scene is registered twice, for example "main-empty" and
// "main-empty-minimum".
constexpr Size sizes[] = {{"", false}, {"-minimum", true}};

// A window over a fresh model, without the first-run sheets, at the asked size. At the
// minimum size the inspector is closed, as it must be for the window to get that small.
MainWindow* makeWindow(AppModel& model, bool minimum) {
    // Set on the model before the window is built, so the window is created with the inspector
    // already closed.
    if (minimum)
        model.setShowInspector(false);
    auto* window = new MainWindow(model);
    // Deleting on close lets the runner's close of every top-level widget free the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFirstRunSheetsEnabled(false);
    window->resize(defaultSize);
    window->show();
    // The shrink comes after the window is shown at the default size.
    if (minimum)
        window->resize(window->minimumSizeHint());
    return window;
}

// Copies of sample files in a folder of their own, so a batch's outputs never join the
// samples other scenes list.
QStringList copiesOf(const QStringList& names, int copies = 1) {
    // Each call adds a folder that lives until the program ends, so the copies stay on disk for
    // every later scene.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    const QDir samples(screenshotSampleFolder());
    const QDir target(folders.back()->path());
    QStringList paths;
    for (int copy = 0; copy < copies; ++copy) {
        for (const QString& name : names) {
            // Names missing from the samples, such as the video when no ffmpeg was found, are
            // skipped, so the list can come back shorter.
            if (!samples.exists(name))
                continue;
            QString copyName = name;
            // Copy 0 keeps its name; later copies get a number, so copy index 1 of "IMG_2041.png"
            // becomes "IMG_2041 2.png".
            if (copy > 0) {
                const QFileInfo info(name);
                copyName = QStringLiteral("%1 %2.%3")
                               .arg(info.completeBaseName())
                               .arg(copy + 1)
                               .arg(info.suffix());
            }
            QFile::copy(samples.filePath(name), target.filePath(copyName));
            paths << target.filePath(copyName);
        }
    }
    return paths;
}

// Each round processes events for up to 20 ms and then sleeps 10 ms. On timeout it returns without
// reporting, so the scene captures whatever state was reached.
void waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Pictures, a PDF, a text, a docx, a video and one very long name, to show mixed rows and how a
// long name is shown.
const QStringList mixedNames{
    QStringLiteral("Foto di Roma.jpg"),
    QStringLiteral("IMG_2041.png"),
    QStringLiteral("Contratto di affitto.pdf"),
    QStringLiteral("Relazione finale del sopralluogo nella casa al mare con le misure di ogni "
                   "stanza e le foto dei lavori da fare prima dell'estate.jpg"),
    QStringLiteral("Appunti della riunione.txt"),
    QStringLiteral("Curriculum vitae.docx"),
    QStringLiteral("Tramonto sul lago.jpg"),
    QStringLiteral("Vacanze al mare.mp4"),
};

void sceneEmpty(const QString& file, bool minimum) {
    AppModel& model = freshScreenshotModel();
    MainWindow* window = makeWindow(model, minimum);
    saveScreenshot(window, file);
}

void sceneDropHover(const QString& file, bool listed) {
    AppModel& model = freshScreenshotModel();
    MainWindow* window = makeWindow(model, false);
    if (listed)
        addScreenshotFiles(model, copiesOf(mixedNames));
    // Static, so the mime data that the enter event points to stays valid after this call returns.
    static QMimeData data;
    data.setUrls({QUrl::fromLocalFile(screenshotSampleFolder() + QStringLiteral("/IMG_2041.png"))});
    // A copy drag with the left button at the window's centre, carrying one local sample URL. The
    // shot is taken while the drag is over the window.
    QDragEnterEvent enter(window->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    saveScreenshot(window, file);
    // The leave event after the shot takes the window out of its drag-over state.
    QDragLeaveEvent leave;
    QApplication::sendEvent(window, &leave);
}

void sceneFiles(const QString& file, bool minimum) {
    AppModel& model = freshScreenshotModel();
    // The format is chosen on the model before the window is built.
    model.selectFormat(OutputFormat::png);
    MainWindow* window = makeWindow(model, minimum);
    addScreenshotFiles(model, copiesOf(mixedNames));
    // Selecting the second row makes the selection visible; this is skipped when intake produced
    // fewer than two rows.
    if (model.items().size() > 1)
        model.setSelection({model.items()[1].id});
    saveScreenshot(window, file);
}

void sceneRunning(const QString& file, bool minimum) {
    AppModel& model = freshScreenshotModel();
    auto settings = model.settings();
    // Two conversions at a time, so with up to 18 files (3 names × 6 copies) most rows are still
    // waiting when the shot is taken.
    settings.behavior.maxConcurrent = 2;
    model.setSettings(settings);
    model.selectFormat(OutputFormat::heic);
    MainWindow* window = makeWindow(model, minimum);
    addScreenshotFiles(
        model, copiesOf({QStringLiteral("Tramonto sul lago.jpg"),
                         QStringLiteral("Foto di Roma.jpg"), QStringLiteral("IMG_2041.png")},
                        6));
    model.convert();
    // Some rows done, some running, most still waiting.
    waitFor([&] { return model.completedCount() >= 3 || !model.isZaduravong(); }, 30000);
    saveScreenshot(window, file);
    model.stop();
    // After stop, it waits up to 60 s for isZaduravong to turn false before the scene returns.
    waitFor([&] { return !model.isZaduravong(); }, 60000);
}

void sceneFinished(const QString& file, bool minimum) {
    AppModel& model = freshScreenshotModel();
    // PDF: pictures and the text convert, the PDF and the video cannot, the damaged document
    // fails.
    model.selectFormat(OutputFormat::pdf);
    MainWindow* window = makeWindow(model, minimum);
    addScreenshotFiles(model, copiesOf(mixedNames));
    model.convert();
    // Waits up to 60 s for isZaduravong to turn false, then captures the finished list.
    waitFor([&] { return !model.isZaduravong(); }, 60000);
    saveScreenshot(window, file);
}

void sceneTargetMenu(const QString& file) {
    AppModel& model = freshScreenshotModel();
    model.applyDestination(Destination::email);
    MainWindow* window = makeWindow(model, false);
    addScreenshotFiles(model, copiesOf(mixedNames));
    auto* target = window->bottomBar()->findChild<TargetMenu*>();
    // Both timers are set before showMenu, which does not return until the menu closes. The shot
    // starts at 300 ms and saveScreenshot settles another 400 ms, so it grabs at about 700 ms,
    // before the close at 900 ms.
    QTimer::singleShot(300, window, [window, file] { saveScreenshot(window, file); });
    QTimer::singleShot(900, target->menu(), &QMenu::close);
    target->showMenu(); // runs until the menu closes
}

void sceneNotice(const QString& file, bool minimum) {
    AppModel& model = freshScreenshotModel();
    MainWindow* window = makeWindow(model, minimum);
    addScreenshotFiles(model, copiesOf(mixedNames));
    // The notice is set after the files are listed, so it appears over a full list.
    model.setNotice(QStringLiteral("Non sono riuscito a leggere un elemento trascinato."));
    saveScreenshot(window, file);
}

} // namespace

void registerMainWindowScenes() {
    // Each pass registers five scenes with that pass's suffix. Each lambda captures minimum by
    // value, so it keeps its own pass's size.
    for (const Size& size : sizes) {
        const QString suffix = QString::fromLatin1(size.suffix);
        const bool minimum = size.minimum;
        registerScreenshotScene({QStringLiteral("main-empty") + suffix,
                                 [minimum](const QString& file) { sceneEmpty(file, minimum); }});
        registerScreenshotScene({QStringLiteral("main-files") + suffix,
                                 [minimum](const QString& file) { sceneFiles(file, minimum); }});
        registerScreenshotScene({QStringLiteral("main-batch-running") + suffix,
                                 [minimum](const QString& file) { sceneRunning(file, minimum); }});
        registerScreenshotScene({QStringLiteral("main-batch-finished") + suffix,
                                 [minimum](const QString& file) { sceneFinished(file, minimum); }});
        registerScreenshotScene({QStringLiteral("main-notice") + suffix,
                                 [minimum](const QString& file) { sceneNotice(file, minimum); }});
    }
    // These three scenes are registered only at the default size.
    registerScreenshotScene(
        {QStringLiteral("main-target-menu"), [](const QString& file) { sceneTargetMenu(file); }});
    registerScreenshotScene({QStringLiteral("main-drop-hover-empty"),
                             [](const QString& file) { sceneDropHover(file, false); }});
    registerScreenshotScene({QStringLiteral("main-drop-hover-list"),
                             [](const QString& file) { sceneDropHover(file, true); }});
}

} // namespace vrix
