/*
 * Keeps the scene list in a function-local static, so static registrars in other files can add
 * scenes before main runs.
 */
#include "ui/screenshot_scenes.h"

namespace vrix {

std::vector<ScreenshotScene>& screenshotScenes() {
    static std::vector<ScreenshotScene> scenes;
    return scenes;
}

void registerScreenshotScene(ScreenshotScene scene) {
    screenshotScenes().push_back(std::move(scene));
}

int runScreenshotScenes(int, char*[]) {
    return 0;
}

} // namespace vrix
