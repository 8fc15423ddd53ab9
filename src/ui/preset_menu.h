#pragma once
// The preset entries shared by the toolbar, the menu bar and the settings window: the built-in
// presets, the user's own, and the save entry.
#include "model/preset.h"
#include <QString>

class QMenu;

namespace vrix {

class AppModel;

// Fills (after clearing) a menu with the preset entries, acting on the model.
void fillPresetMenu(QMenu& menu, AppModel& model);
// The label of a preset's entry (translated).
QString presetMenuLabel(const Preset& preset);

} // namespace vrix
