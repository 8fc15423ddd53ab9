#pragma once
// The menu bar of the main window: the application menu (About, Settings, Quit), File,
// View (the options toggle), Conversione (convert, stop, the output format, presets, list
// actions) and Help (legal documents, web page, mail to the developer). Titles and enabling
// follow the model.
#include "model/output_format.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QTimer;

namespace vrix {

class AppModel;

class AppCommands : public QObject {
    Q_OBJECT
public:
    // Opens a web page or a mail link; the desktop's handler unless a test sets its own.
    using UrlOpener = std::function<void(const QUrl&)>;

    enum class Command {
        about,
        settings,
        quit,
        addFiles,
        toggleOptions,
        convert,
        stop,
        sortByName,
        removeCompleted,
        clearList,
        eula,
        privacy,
        website,
        writeToDeveloper,
    };

    // Builds the menus into the window's menu bar.
    AppCommands(QMainWindow& window, AppModel& model, QObject* parent = nullptr);

    QAction* action(Command command) const { return actions_.value(command); }
    QMenu* formatMenu() const { return formatMenu_; }
    QMenu* presetMenu() const { return presetMenu_; }
    QAction* formatAction(OutputFormat format) const { return formatActions_.value(format); }
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    // Titles, checks and enabling from the model now (they also follow it by themselves,
    // once per turn of the event loop).
    void update();

    // mailto:<address>?subject=Vrix%20Converter; empty when that is not a valid URL.
    static QUrl mailLink(const QString& address);

private:
    QAction* add(QMenu& menu, Command command, const QString& title);
    void scheduleUpdate();
    void openLegalDocument(bool privacy);

    QMainWindow& window_;
    AppModel& model_;
    QHash<Command, QAction*> actions_;
    QMenu* formatMenu_ = nullptr;
    QMenu* presetMenu_ = nullptr;
    QActionGroup* formatGroup_ = nullptr;
    QHash<OutputFormat, QAction*> formatActions_;
    QTimer* updateTimer_ = nullptr;
    UrlOpener openUrl_;
};

} // namespace vrix
