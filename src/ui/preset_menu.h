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
// The label of a preset's entry: its name, translated (a user's name shows as typed unless
// the table holds it).
QString presetMenuLabel(const Preset& preset);
// The label of the preset menus of the toolbar, the inspector header and the settings tab:
// "Preset" translated, with the wand symbol.
QString presetMenuTitle();
QIcon presetMenuIcon();
// A button with that label that pops up a preset menu kept filled from the model.
QToolButton* makePresetMenuButton(AppModel& model, QWidget* parent);

} // namespace vrix
