/*
 * Creates the Qt application, sets its application and organization names, and runs the event
 * loop, returning its exit code.
 */
#include "ui/application.h"
#include "ui/main_window.h"
#include <QApplication>

namespace vrix {

int runApplication(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    QApplication::setOrganizationName(QStringLiteral("Vrix"));
    return QApplication::exec();
}

} // namespace vrix
