/*
 * Builds the preset menu: a bold, disabled title, one entry for each built-in preset, a second
 * titled group for custom presets only when any exist, and an action to save the current settings.
 * keepPresetMenuFilled rebuilds the whole menu each time it is about to show, so the custom group
 * reflects the model at that moment. Each entry applies its preset through the model. Built-in
 * names are translated, and custom names are shown as written.
 */
#include "ui/options/preset_menu.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/widgets/symbols.h"
#include "ui/widgets/user_text.h"

#include <QMenu>
#include <QToolButton>

namespace vrix {

namespace {

// A section title: a disabled entry, since menu section headers are not drawn by every style.
void addSectionTitle(QMenu& menu, const char* title) {
    QAction* header = menu.addAction(Lingua::translate(title));
    header->setEnabled(false);
    QFont font = header->font();
    font.setBold(true);
    header->setFont(font);
}

// Each entry captures its own copy of the preset, so it still applies the right values after the
// list changes or the menu is cleared. The preset's id is stored as the action's data.
void addPresetEntries(QMenu& menu, AppModel& model, const std::vector<Preset>& presets) {
    for (const Preset& preset : presets) {
        QAction* entry =
            menu.addAction(symbolIcon(preset.symbol), literalTitle(presetMenuLabel(preset)));
        entry->setData(QString::fromStdString(preset.id));
        QObject::connect(entry, &QAction::triggered, &menu,
                         [&model, preset] { model.applyPreset(preset); });
    }
}

} // namespace

void fillPresetMenu(QMenu& menu, AppModel& model) {
    // Clearing first means a refill replaces the old entries instead of adding duplicates.
    menu.clear();
    addSectionTitle(menu, "Preset inclusi");
    addPresetEntries(menu, model, Preset::builtIn());
    if (!model.customPresets().empty()) {
        addSectionTitle(menu, "I miei preset");
        // A copy: applying a preset may not change the list, but the list may change while
        // the menu is open.
        const std::vector<Preset> custom = model.customPresets();
        addPresetEntries(menu, model, custom);
    }
    menu.addSeparator();
    QAction* save = menu.addAction(Lingua::translate("Salva impostazioni attuali come preset…"));
    QObject::connect(save, &QAction::triggered, &menu, [&model] { model.setShowSavePreset(true); });
}

void keepPresetMenuFilled(QMenu& menu, AppModel& model) {
    fillPresetMenu(menu, model);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu,
                     [&menu, &model] { fillPresetMenu(menu, model); });
}

// A preset counts as built-in only if both its id and its name match one. A custom preset that
// reuses a built-in id under another name keeps its literal name.
bool isBuiltInPreset(const Preset& preset) {
    for (const Preset& builtIn : Preset::builtIn())
        if (builtIn.id == preset.id && builtIn.name == preset.name)
            return true;
    return false;
}

QString presetMenuLabel(const Preset& preset) {
    const QString name = QString::fromStdString(preset.name);
    return isBuiltInPreset(preset) ? Lingua::translate(name) : name;
}

QString presetMenuTitle() {
    return Lingua::translate("Preset");
}

QIcon presetMenuIcon() {
    return symbolIcon("wand.and.stars");
}

// InstantPopup opens the menu on any click, with no separate arrow. The menu is a child of the
// button and is refilled every time it opens.
QToolButton* makePresetMenuButton(AppModel& model, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(presetMenuTitle());
    button->setIcon(presetMenuIcon());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAccessibleName(button->text());
    auto* menu = new QMenu(button);
    keepPresetMenuFilled(*menu, model);
    button->setMenu(menu);
    return button;
}

} // namespace vrix
