/*
 * Keeps at most one window per id in a hash of guarded pointers: the first open creates the
 * window, later opens bring it forward. Windows delete themselves on close, which nulls their
 * entry so the next open builds a new one. Each Show of the main window, caught by the event
 * filter, sets model_.openWindowByID, the hook through which the model opens windows by id. The
 * destructor clears that hook before deleting the windows still alive. Desktop hand-offs add files
 * to the model, then bring the active or main window forward with the launch's activation token.
 */
#include "ui/shell/app_windows.h"

#include "app/app_model.h"
#include "localization/lingua.h"
#include "ui/legal/legal_window.h"
#include "ui/settings/settings_window.h"
#include "ui/shell/menu_commands.h"
#include "ui/shell/window_activation.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vrix {

AppWindows::AppWindows(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

AppWindows::~AppWindows() {
    // The hook captures this, so it is cleared before the object and its windows go.
    model_.openWindowByID = nullptr;
    for (const QPointer<QWidget>& window : std::as_const(windows_))
        delete window.data();
}

QWidget* AppWindows::window(const QString& id) const {
    // value() gives an empty QPointer for an unknown id and a null one for a closed window, so
    // both yield null.
    return windows_.value(id).data();
}

bool AppWindows::hasVisibleWindow() const {
    // Only real on-screen windows count: popups, tooltips and widgets marked WA_DontShowOnScreen
    // do not make the program look open.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() &&
            !widget->testAttribute(Qt::WA_DontShowOnScreen) && widget->windowType() != Qt::Popup &&
            widget->windowType() != Qt::ToolTip)
            return true;
    return false;
}

void AppWindows::open(const QString& id) {
    QWidget* window = windows_.value(id).data();
    if (window == nullptr) {
        window = create(id);
        if (window == nullptr)
            return;
        // insert overwrites the null entry a closed window leaves behind.
        windows_.insert(id, window);
    }
    bringForward(window, {});
}

QWidget* AppWindows::create(const QString& id) {
    QWidget* window = nullptr;
    if (id == QLatin1String(mainID)) {
        // Its title is the product's, with the list's summary when there is a list.
        auto* main = new MainWindow(model_);
        main->resize(940, 640);
        // The command object is parented to the main window, so its menu bar handling is destroyed
        // along with it.
        new AppCommands(*main, model_, main);
        // The main window, once shown, is what lets the menus and the desktop open windows.
        main->installEventFilter(this);
        window = main;
    } else if (id == QLatin1String(legalID)) {
        window = new LegalWindow(model_);
        window->setWindowTitle(Lingua::translate("Licenza e privacy"));
        window->resize(680, 760);
    } else if (id == QLatin1String(settingsID)) {
        window = new SettingsWindow(model_);
    } else {
        // An unknown id returns before any attribute is set, and open() then records nothing.
        return nullptr;
    }
    // Deleting on close is what empties the window's entry in windows_, so reopening always builds
    // a fresh window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

bool AppWindows::eventFilter(QObject* watched, QEvent* event) {
    // The hook is set on every Show, not only the first; until the main window has been shown,
    // this filter has set none.
    if (event->type() == QEvent::Show && watched == window(QLatin1String(mainID)))
        model_.openWindowByID = [this](const QString& id) { open(id); };
    // The event is passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

void AppWindows::activate(const QString& activationToken) {
    // The window the user is in is preferred, then the main window. A hidden or absent window is
    // not brought forward, and nothing is created here.
    QWidget* front = QApplication::activeWindow();
    if (front == nullptr)
        front = window(QLatin1String(mainID));
    if (front != nullptr && front->isVisible())
        bringForward(front, activationToken);
}

void AppWindows::openDocuments(const QStringList& paths, const QString& activationToken) {
    model_.addFiles(paths);
    // Never made for this: only a main window that is open comes forward.
    if (QWidget* main = window(QLatin1String(mainID)))
        bringForward(main, activationToken);
}

void AppWindows::receiveServices(const QStringList& paths, const QString& activationToken) {
    model_.addFiles(paths);
    // The main window is requested through the model rather than through open(); activate then
    // raises the front or main window.
    model_.openWindow(QLatin1String(mainID));
    activate(activationToken);
}

void AppWindows::reopen(const QString& activationToken) {
    // A visible settings or legal window is enough to skip reopening the main window.
    if (!hasVisibleWindow())
        model_.openWindow(QLatin1String(mainID));
    activate(activationToken);
}

} // namespace vrix
