#pragma once
// Named interface states rendered to PNG files. Each part of the interface registers its
// scenes; runScreenshotScenes renders the ones asked for on the command line (all by default)
// in the language given by ondari_lingua.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace vrix {

struct ScreenshotScene {
    QString name;                     // file name without extension, e.g. "main-empty"
    std::function<void(const QString& outputFile)> render;
};

// Adds a scene; called from static registrars in the files that own the views.
void registerScreenshotScene(ScreenshotScene scene);
std::vector<ScreenshotScene>& screenshotScenes();

// Saves what the screen shows of a top-level widget (with its open popups) to a PNG file,
// after letting it lay out and paint.
void saveScreenshot(QWidget* window, const QString& outputFile);

// A fresh model over a temporary store, with recording desktop services and a folder panel
// that cancels; valid until the next call.
class AppModel;
AppModel& freshScreenshotModel();
// A folder of sample files made once per run: photos, a PDF, documents, a video, a very long
// file name.
QString screenshotSampleFolder();

// The scenes of each part of the interface; runScreenshotScenes calls every one.
void registerShellScenes();
void registerMainWindowScenes();
void registerInspectorScenes();

int runScreenshotScenes(int argc, char* argv[]);

} // namespace vrix
