#pragma once
// The preset entries shared by the toolbar, the menu bar, the inspector header and the settings
// window: the built-in presets, the user's own (when there are any), and the save entry.
#include "model/preset.h"

#include <QIcon>
#include <QString>

class QMenu;
class QToolButton;
class QWidget;

namespace vrix {

class AppModel;

// Fills (after clearing) a menu with the preset entries, acting on the model.
void fillPresetMenu(QMenu& menu, AppModel& model);
// Makes the menu rebuild its entries each time it is about to show, so a preset saved a moment
// ago is listed; also fills it once now.
void keepPresetMenuFilled(QMenu& menu, AppModel& model);
// A preset's name as shown: a built-in preset's name in the interface language, a user's
// preset name exactly as typed (never translated, even when it matches a text of the table).
QString presetMenuLabel(const Preset& preset);
// Whether the preset is one of the built-in ones (same id and name), not a user's.
bool isBuiltInPreset(const Preset& preset);
// The label of the preset menus of the toolbar, the inspector header and the settings tab:
// "Preset" translated, with the wand symbol.
QString presetMenuTitle();
QIcon presetMenuIcon();
// A button with that label that pops up a preset menu kept filled from the model.
QToolButton* makePresetMenuButton(AppModel& model, QWidget* parent);

} // namespace vrix
