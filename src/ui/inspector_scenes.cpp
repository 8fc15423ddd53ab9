#include "ui/screenshot_scenes.h"

namespace vrix {

void registerInspectorScenes() {}

} // namespace vrix
