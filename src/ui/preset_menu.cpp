#include "ui/preset_menu.h"
#include "app/app_model.h"
#include "localization/lingua.h"
#include <QMenu>

namespace vrix {

// Clears the menu and adds one action per built-in preset. Each action captures a copy of its
// preset, and the model by reference, so the model must outlive the menu.
void fillPresetMenu(QMenu& menu, AppModel& model) {
    menu.clear();
    for (const Preset& preset : Preset::builtIn())
        QObject::connect(menu.addAction(presetMenuLabel(preset)), &QAction::triggered, &menu,
                         [&model, preset] { model.applyPreset(preset); });
}

QString presetMenuLabel(const Preset& preset) {
    return Lingua::translate(preset.name);
}

} // namespace vrix
