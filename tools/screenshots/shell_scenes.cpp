// Screenshots of the shell: the main window with each menu open, and the About panel.
#include "app/app_model.h"
#include "screenshots/screenshot_scenes.h"
#include "ui/shell/app_windows.h"
#include "ui/shell/menu_commands.h"
#include "ui/widgets/brand.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace vrix {

namespace {

// The main window as the program opens it, over a fresh model holding the sample files.
QMainWindow* openMainWindow(AppWindows*& windows, bool withFiles) {
    AppModel& model = freshScreenshotModel();
    QSettings settings; // the run's own default store
    // Past the first-run sheets: the agreement accepted, the folder welcome seen.
    for (QSettings* store : {&screenshotStore(), &settings}) {
        store->setValue(QLatin1String(MainWindow::eulaAcceptedKey),
                        QLatin1String(MainWindow::currentEulaVersion));
        store->setValue(QLatin1String(MainWindow::welcomeShownKey), true);
    }
    if (withFiles)
        addScreenshotFiles(model, screenshotSampleFiles());
    windows = new AppWindows(model, &model);
    windows->open(QLatin1String(AppWindows::mainID));
    return qobject_cast<QMainWindow*>(windows->window(QLatin1String(AppWindows::mainID)));
}

// Opens the menu bar's menu at the index, and then the submenu at the given item, if any.
void openMenu(QMainWindow& window, int index, const QString& submenuTitle = {}) {
    QMenuBar* bar = window.menuBar();
    const QList<QAction*> menus = bar->actions();
    if (index >= menus.size())
        return;
    QAction* menuAction = menus.at(index);
    QMenu* menu = menuAction->menu();
    if (menu == nullptr)
        return;
    // Popped up directly: without a window manager the bar's own activation may not happen.
    bar->setActiveAction(menuAction);
    if (!menu->isVisible())
        menu->popup(bar->mapToGlobal(bar->actionGeometry(menuAction).bottomLeft()));
    if (submenuTitle.isEmpty())
        return;
    for (QAction* item : menu->actions()) {
        if (item->menu() != nullptr && item->text() == submenuTitle) {
            menu->setActiveAction(item);
            if (!item->menu()->isVisible())
                item->menu()->popup(menu->mapToGlobal(menu->actionGeometry(item).topRight()));
        }
    }
}

void menuScene(const QString& name, int index, bool withFiles, bool formats = false) {
    registerScreenshotScene({name, [index, withFiles, formats](const QString& file) {
                                 AppWindows* windows = nullptr;
                                 QMainWindow* window = openMainWindow(windows, withFiles);
                                 if (window == nullptr)
                                     return;
                                 window->show();
                                 QString submenu;
                                 if (formats)
                                     if (QMenu* conversion =
                                             window->menuBar()->actions().value(index)->menu())
                                         for (QAction* item : conversion->actions())
                                             if (item->menu() != nullptr && submenu.isEmpty())
                                                 submenu = item->text();
                                 openMenu(*window, index, submenu);
                                 saveScreenshot(window, file);
                             }});
}

} // namespace

void registerShellScenes() {
    menuScene(QStringLiteral("shell-menu-application"), 0, false);
    menuScene(QStringLiteral("shell-menu-file"), 1, false);
    menuScene(QStringLiteral("shell-menu-view"), 2, true);
    menuScene(QStringLiteral("shell-menu-conversion-empty"), 3, false);
    menuScene(QStringLiteral("shell-menu-conversion"), 3, true);
    menuScene(QStringLiteral("shell-menu-conversion-formats"), 3, true, true);
    menuScene(QStringLiteral("shell-menu-help"), 4, false);
    registerScreenshotScene({QStringLiteral("shell-about"), [](const QString& file) {
                                 freshScreenshotModel();
                                 saveScreenshot(showAboutPanel(nullptr), file);
                             }});
}

} // namespace vrix
