#pragma once
// One running instance per user session. The first launch claims a name on the session bus
// and serves it; a later launch hands its files to that instance and exits.
//
// OpenFiles adds files the way "open with" does (no window opens; an open main window comes
// forward); ConvertFiles is the "Converti con Vrix Converter" way (the files are added and the
// main window opens and comes to the front); Reopen is a launch without files. Each method
// also takes the launch's activation token as a last argument, so the running program may take
// focus and end the launcher's busy feedback; the forms without it stay for older launches.
#include "ui/shell/launch_request.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace vrix {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vrix.Converter")
public:
    static constexpr const char* serviceName = "com.vrix.Converter";
    static constexpr const char* objectPath = "/com/vrix/Converter";
    static constexpr const char* interfaceName = "com.vrix.Converter";

    explicit SingleInstance(QDBusConnection connection, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name and starts serving. False when another instance holds the name or
    // there is no session bus (then the program runs on its own).
    bool listen();
    // Gives up the name, first thing on quit: a launch made while this program is ending
    // becomes the running instance at once instead of waiting for an answer.
    void release();

    // Sends a launch's request to the instance that holds the name. False when none answered,
    // so the caller runs as the first instance.
    static bool handOver(const LaunchRequest& request, QDBusConnection connection);

public slots:
    Q_SCRIPTABLE void OpenFiles(const QStringList& paths, const QString& activationToken);
    Q_SCRIPTABLE void ConvertFiles(const QStringList& paths, const QString& activationToken);
    Q_SCRIPTABLE void Reopen(const QString& activationToken);
    Q_SCRIPTABLE void OpenFiles(const QStringList& paths);
    Q_SCRIPTABLE void ConvertFiles(const QStringList& paths);
    Q_SCRIPTABLE void Reopen();

signals:
    void openFilesRequested(const QStringList& paths, const QString& activationToken);
    void convertFilesRequested(const QStringList& paths, const QString& activationToken);
    void reopenRequested(const QString& activationToken);

private:
    QDBusConnection connection_;
    bool serving_ = false;
};

} // namespace vrix
