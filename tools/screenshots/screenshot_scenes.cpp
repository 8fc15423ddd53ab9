/*
 * Provides what the scene files share and runs them. Each scene is a name plus a render function,
 * kept in a static list. runScreenshotScenes sets up the application, lets each scene file
 * register its scenes, and renders every scene whose name contains the filter into a PNG named
 * after it. A scene first calls freshScreenshotModel, which makes a new world that lives for the
 * whole run and installs its model and folders as the shared ones. Sample files are written once,
 * on first request, in a temporary folder. saveScreenshot lets events settle and then grabs the
 * window, with its open popups where the screen can be read.
 */
#include "screenshots/screenshot_scenes.h"

#include "app/detached_model.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/contrast_style.h"
#include "ui/widgets/symbols.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>

namespace vrix {

namespace {

using ScreenshotWorld = DetachedModel;

// Every model of the run lives until the run ends, so a scene's windows never outlive theirs.
std::vector<std::unique_ptr<ScreenshotWorld>>& worlds() {
    // Cleared only at the end of runScreenshotScenes, after the shared pointers have been reset.
    static std::vector<std::unique_ptr<ScreenshotWorld>> list;
    return list;
}

std::unique_ptr<QTemporaryDir>& sampleDirectory() {
    // Null until screenshotSampleFolder first runs. Resetting it at the end of the run deletes the
    // folder and the samples in it.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// A photo-like picture: a sky-to-ground gradient with a sun and hills.
void writePhoto(const QString& path, int width, int height, const QColor& sky) {
    // The sun is a circle of radius 10% of the height, centred at 72% of the width and 30% of the
    // height; for 1600x1200 that is r 120 at (1152, 360). The hill centres lie below the bottom
    // edge (1.05 and 1.1 of the height), so only their tops show.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, sky);
    gradient.setColorAt(1, sky.darker(180));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 214, 120));
    painter.drawEllipse(QPointF(width * 0.72, height * 0.3), height * 0.1, height * 0.1);
    painter.setBrush(QColor(46, 110, 70));
    painter.drawEllipse(QPointF(width * 0.25, height * 1.05), width * 0.5, height * 0.4);
    painter.setBrush(QColor(70, 140, 90));
    painter.drawEllipse(QPointF(width * 0.8, height * 1.1), width * 0.45, height * 0.4);
    painter.end();
    // A null format lets QImage choose by suffix, so .jpg files become JPEG and .png files PNG; 85
    // is the quality.
    image.save(path, nullptr, 85);
}

void writePdf(const QString& path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QStringLiteral("Contratto di affitto"));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    for (int page = 1; page <= 2; ++page) {
        if (page > 1)
            writer.newPage();
        // Two A4 pages, each with a title and 20 numbered lines spaced 350 units apart, in the
        // writer's device units.
        painter.drawText(QRect(600, 600, 8000, 600), QStringLiteral("Contratto di affitto"));
        for (int line = 0; line < 20; ++line)
            painter.drawText(QRect(600, 1500 + line * 350, 8500, 300),
                             QStringLiteral("Articolo %1. Il conduttore si impegna a pagare il "
                                            "canone entro il giorno cinque di ogni mese.")
                                 .arg(line + 1));
    }
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // If the file cannot be opened, nothing is written and no error is given.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void writeVideo(const QString& path) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // Without ffmpeg no video sample exists, and the helpers that list samples drop that name.
    if (ffmpeg.isEmpty())
        return;
    QProcess process;
    // One second of ffmpeg's lavfi test pattern at 640x360 and 25 fps, overwriting any existing
    // file.
    process.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=640x360:rate=25"), QStringLiteral("-t"),
                           QStringLiteral("1"), QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"), path});
    // A process that has not finished after 30 s is killed.
    if (!process.waitForFinished(30000))
        process.kill();
}

// Lets pending layout, paint and window-system events through for about the given time.
void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // A do-while loop, so events are processed at least once even for 0 ms.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    } while (timer.elapsed() < milliseconds);
}

} // namespace

std::vector<ScreenshotScene>& screenshotScenes() {
    static std::vector<ScreenshotScene> scenes;
    return scenes;
}

void registerScreenshotScene(ScreenshotScene scene) {
    screenshotScenes().push_back(std::move(scene));
}

AppModel& freshScreenshotModel() {
    // Each call appends a new world; models from earlier scenes stay alive.
    worlds().push_back(std::make_unique<ScreenshotWorld>());
    ScreenshotWorld& world = *worlds().back();
    // Widgets built from here on find this world's model and folders through the shared accessors.
    AppModel::setShared(&world.model);
    FolderAccess::setShared(&world.folders);
    return world.model;
}

QSettings& screenshotStore() {
    // A world is created if none exists yet, so the store can be asked for before any scene runs.
    if (worlds().empty())
        freshScreenshotModel();
    return worlds().back()->store;
}

QString screenshotSampleFolder() {
    std::unique_ptr<QTemporaryDir>& dir = sampleDirectory();
    // Later calls return the same folder without writing the samples again.
    if (dir)
        return dir->path();
    dir = std::make_unique<QTemporaryDir>();
    const QDir folder(dir->path());
    writePhoto(folder.filePath(QStringLiteral("Foto di Roma.jpg")), 1600, 1200,
               QColor(90, 150, 220));
    writePhoto(folder.filePath(QStringLiteral("IMG_2041.png")), 800, 600, QColor(240, 150, 90));
    writePhoto(folder.filePath(QStringLiteral("Tramonto sul lago.jpg")), 4000, 3000,
               QColor(200, 110, 160));
    writePhoto(folder.filePath(QStringLiteral(
                   "Relazione finale del sopralluogo nella casa al mare con le misure di ogni "
                   "stanza e le foto dei lavori da fare prima dell'estate.jpg")),
               640, 480, QColor(110, 190, 200));
    writePdf(folder.filePath(QStringLiteral("Contratto di affitto.pdf")));
    writeBytes(folder.filePath(QStringLiteral("Appunti della riunione.txt")),
               QByteArrayLiteral("Ordine del giorno\n\n1. Bilancio\n2. Lavori sul tetto\n"));
    writeBytes(folder.filePath(QStringLiteral("Curriculum vitae.docx")),
               QByteArrayLiteral("PK\x03\x04 sample"));
    writeVideo(folder.filePath(QStringLiteral("Vacanze al mare.mp4")));
    return dir->path();
}

QStringList screenshotSampleFiles() {
    const QDir folder(screenshotSampleFolder());
    QStringList files;
    // Regular files only, sorted by name.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

void addScreenshotFiles(AppModel& model, const QStringList& paths) {
    QEventLoop loop;
    // The loop ends on intakeFinished or after 20 s, whichever comes first. A timeout gives no
    // error.
    QObject::connect(&model, &AppModel::intakeFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    model.addFiles(paths);
    loop.exec();
    settle(300); // thumbnails
}

void saveScreenshot(QWidget* window, const QString& outputFile) {
    // A hidden window is shown first; the 400 ms settle lets its layout and painting finish.
    if (!window->isVisible())
        window->show();
    settle(400);
    QDir().mkpath(QFileInfo(outputFile).absolutePath());

    // Open menus are windows of their own: take the screen area that holds the window and them.
    QRect area = window->frameGeometry();
    QRegion covered(area);
    bool popups = false;
    // Example: a window at (100,100) of size 400x300 and a menu at (450,200) of size 200x150. The
    // area becomes x 100–649 by y 100–399, and the bare part is the strips right of the window,
    // above the menu (y 100–199) and below it (y 350–399).
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Popup) {
            area |= widget->frameGeometry();
            covered += widget->frameGeometry();
            popups = true;
        }
    }
    QPixmap shot;
    QScreen* screen = window->screen();
    // Only the part on the screen has pixels: a popup reaching past an edge would otherwise
    // add a black band.
    if (screen != nullptr)
        area &= screen->geometry();
    // The screen is grabbed only when a popup is open, a screen is known, the clipped area is not
    // empty, and the platform is not offscreen. Otherwise window->grab() is used, which holds the
    // window alone.
    if (popups && screen != nullptr && !area.isEmpty() &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.isNull()) {
        // Where a popup reaches past the window, the rest of that strip is bare screen (black
        // under a virtual server): leave it transparent.
        QImage image = shot.toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // The uncovered region is moved into image coordinates, whose origin is the area's
        // top-left corner.
        const QRegion bare = (QRegion(area) - covered).translated(-area.topLeft());
        for (const QRect& rect : bare)
            painter.fillRect(rect, Qt::transparent);
        painter.end();
        shot = QPixmap::fromImage(image);
    }
    if (shot.isNull())
        shot = window->grab();
    // A failed save is only reported on stderr; the run goes on to the next scene.
    if (!shot.save(outputFile, "PNG"))
        std::fprintf(stderr, "could not save %s\n", qPrintable(outputFile));
}

// A dark desktop palette of the kind a GTK dark theme hands to Qt programs, so the scenes can
// be looked at as users of dark desktops see them (VRIX_SCREENSHOT_PALETTE=dark).
namespace {
// The two-colour constructor sets the button colour (#303030) and the window colour (#242424).
// Disabled text roles are set to mid grey.
QPalette darkDesktopPalette() {
    QPalette palette(QColor(0x30, 0x30, 0x30), QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::WindowText, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Text, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::ButtonText, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    palette.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return palette;
}
} // namespace

int runScreenshotScenes(int argc, char* argv[]) {
    // The run keeps its settings in a folder of its own: the user's are never read or written.
    QTemporaryDir configHome;
    // Set before the QApplication exists, so settings written during the run go under the
    // temporary folder, which is removed when this function returns.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The organisation and application names give the default QSettings its location, so they must
    // be set before the language is stored below.
    QApplication::setOrganizationName(QStringLiteral("Vrix"));
    QApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    if (qEnvironmentVariable("VRIX_SCREENSHOT_PALETTE") == QLatin1String("dark"))
        QApplication::setPalette(darkDesktopPalette());
    // The translator reads the forced language from the settings once, at its first use.
    const QString language = qEnvironmentVariable("ondari_lingua");
    if (!language.isEmpty()) {
        QSettings settings;
        settings.setValue(QStringLiteral("ondari_lingua"), language);
        settings.sync();
    }
    installContrastStyle();
    setUpIconTheme();
    QApplication::setWindowIcon(applicationIcon());

    // The arguments after the program name are the output folder (default "screenshots") and a
    // name filter; an empty filter matches every scene.
    const QStringList arguments = QApplication::arguments().mid(1);
    const QString outputFolder = arguments.value(0, QStringLiteral("screenshots"));
    const QString filter = arguments.value(1);

    // Scenes are registered after the application and its style are set up; this order of calls is
    // the order in which scenes render.
    registerShellScenes();
    registerMainWindowScenes();
    registerOptionsViewScenes();

    int rendered = 0;
    for (const ScreenshotScene& scene : screenshotScenes()) {
        // The filter is a substring match, so "minimum" selects every minimum-size variant.
        if (!filter.isEmpty() && !scene.name.contains(filter))
            continue;
        const QString file = QDir(outputFolder).filePath(scene.name + QStringLiteral(".png"));
        // The path is printed and flushed before rendering, so the output shows which scene is
        // running if it stalls.
        std::printf("%s\n", qPrintable(file));
        std::fflush(stdout);
        scene.render(file);
        // Each scene starts from a clean screen.
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
        settle(50);
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->deleteLater();
        settle(50);
        ++rendered;
    }
    // The shared pointers are cleared before the worlds are destroyed, so none of them is left
    // pointing at a freed model or folder access.
    AppModel::setShared(nullptr);
    FolderAccess::setShared(nullptr);
    worlds().clear();
    sampleDirectory().reset();
    if (rendered == 0)
        std::fprintf(stderr, "no scene matches \"%s\"\n", qPrintable(filter));
    // The exit code is 1 when no scene matched the filter.
    return rendered > 0 ? 0 : 1;
}

} // namespace vrix
