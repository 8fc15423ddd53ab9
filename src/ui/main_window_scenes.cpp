#include "ui/screenshot_scenes.h"

namespace vrix {

void registerMainWindowScenes() {}

} // namespace vrix
