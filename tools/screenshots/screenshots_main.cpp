// Renders the windows in chosen states to PNG files, for looking at the interface without a
// desktop: scripts/take-screenshots runs it under Xvfb.
#include "screenshots/screenshot_scenes.h"

int main(int argc, char* argv[]) {
    return vrix::runScreenshotScenes(argc, argv);
}
