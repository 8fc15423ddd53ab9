#pragma once
// Named interface states rendered to PNG files. Each part of the interface registers its
// scenes; runScreenshotScenes renders the ones asked for on the command line (all by default)
// in the language given by ondari_lingua.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QSettings;
class QWidget;

namespace vrix {

struct ScreenshotScene {
    QString name; // file name without extension, e.g. "main-empty"
    std::function<void(const QString& outputFile)> render;
};

// Adds a scene; called from static registrars in the files that own the views.
void registerScreenshotScene(ScreenshotScene scene);
std::vector<ScreenshotScene>& screenshotScenes();

// Saves what the screen shows of a top-level widget (with its open popups) to a PNG file,
// after letting it lay out and paint.
void saveScreenshot(QWidget* window, const QString& outputFile);

// A fresh model over a temporary store, with desktop services that do nothing and a folder
// panel that cancels; also installed as the shared model. Valid until the run ends.
class AppModel;
AppModel& freshScreenshotModel();
// The store of the latest fresh model (to set what a scene needs before building its views).
QSettings& screenshotStore();
// A folder of sample files made once per run: photos of several sizes (one 4000 × 3000, one
// with a very long name), a PDF, a text file, a Word-named file and, when ffmpeg is
// installed, a short video.
QString screenshotSampleFolder();
// The sample files, sorted by name.
QStringList screenshotSampleFiles();
// Adds files to the model and waits until they are in the list.
void addScreenshotFiles(AppModel& model, const QStringList& paths);

// The scenes of each part of the interface; runScreenshotScenes calls every one.
void registerShellScenes();
void registerMainWindowScenes();
void registerOptionsViewScenes();

// Arguments: the output folder (default "screenshots") and an optional filter; only scenes
// whose name contains the filter are rendered.
int runScreenshotScenes(int argc, char* argv[]);

} // namespace vrix
