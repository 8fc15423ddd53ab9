#pragma once
// What one launch of the program asks for, read from its command line: the files to add and
// the way they came. "Open with" from the file manager hands files plainly (they are added,
// nothing else happens); the launcher action and the file-manager action "Converti con Vrix
// Converter" pass --services (the files are added and the main window comes to the front).
#include <QString>
#include <QStringList>

namespace vrix {

struct LaunchRequest {
    QStringList files; // absolute paths
    bool services = false;
    // The launcher's permission for the program to come forward (and its busy feedback's
    // id): empty when the launcher gave none.
    QString activationToken;

    bool operator==(const LaunchRequest&) const = default;
};

inline constexpr const char* servicesOption = "--services";

// The request in the arguments after the program name. Relative paths are taken from
// workingDirectory; file: URLs become local paths; other URLs and options are ignored.
LaunchRequest parseLaunchArguments(const QStringList& arguments, const QString& workingDirectory);

// The activation token the launcher put in this process's environment: XDG_ACTIVATION_TOKEN
// (Wayland), else DESKTOP_STARTUP_ID (X11). Read before the application object exists, which
// takes them out of the environment.
QString launchActivationToken();

} // namespace vrix
