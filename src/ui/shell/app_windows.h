#pragma once
// The application's windows, opened by id: "main" (the main window with the menu bar),
// "legal" (the licence and privacy window) and "settings". One window per id: opening an id
// whose window is open brings that window forward. Also the ways the desktop hands files to
// the running program (open with, the "Converti con" action, a launch without files).
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace vrix {

class AppModel;

class AppWindows : public QObject {
    Q_OBJECT
public:
    static constexpr const char* mainID = "main";
    static constexpr const char* legalID = "legal";
    static constexpr const char* settingsID = "settings";

    explicit AppWindows(AppModel& model, QObject* parent = nullptr);
    ~AppWindows() override; // closes the windows still open

    // Opens the window, or shows and raises it when it is open. An unknown id opens nothing.
    void open(const QString& id);
    // The open window with the id, or null.
    QWidget* window(const QString& id) const;
    bool hasVisibleWindow() const;

    // The activation token is the later launch's (empty when it had none); the window that
    // comes forward uses it to take focus.
    // "Open with": the files join the list; no window opens, and an open main window comes
    // forward (restored when minimized), so the user sees where the files went.
    void openDocuments(const QStringList& paths, const QString& activationToken = {});
    // "Converti con Vrix Converter": the files join the list, the main window opens (once it
    // has been shown in this run) and comes to the front.
    void receiveServices(const QStringList& paths, const QString& activationToken = {});
    // The program launched again without files: with no window visible, the main window
    // opens again; the program comes to the front either way.
    void reopen(const QString& activationToken = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* create(const QString& id);
    void activate(const QString& activationToken);

    AppModel& model_;
    QHash<QString, QPointer<QWidget>> windows_;
};

} // namespace vrix
