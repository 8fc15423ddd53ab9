#include "ui/shell/launch_request.h"

#include <QDir>
#include <QUrl>

namespace vrix {

LaunchRequest parseLaunchArguments(const QStringList& arguments, const QString& workingDirectory) {
    LaunchRequest request;
    bool onlyFiles = false; // after "--" every argument is a file, even one starting with "-"
    for (const QString& argument : arguments) {
        if (!onlyFiles && argument == QLatin1String("--")) {
            onlyFiles = true;
        } else if (!onlyFiles && argument == QLatin1String(servicesOption)) {
            request.services = true;
        } else if (!onlyFiles && argument.startsWith(QLatin1Char('-'))) {
            continue; // Qt's own options (-platform, -style...) and unknown ones
        } else if (argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            if (url.isLocalFile())
                request.files << QDir::cleanPath(url.toLocalFile());
        } else if (argument.contains(QLatin1String("://"))) {
            continue; // remote locations are not files the program can read
        } else if (!argument.isEmpty()) {
            request.files << QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument));
        }
    }
    return request;
}

QString launchActivationToken() {
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

} // namespace vrix
