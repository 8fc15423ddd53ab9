#pragma once
// The application: the one model, the three windows opened by id, the single running
// instance that receives files from later launches, and the entry point.
#include <QObject>
#include <QPointer>
#include <QString>

namespace vrix {

// Sets up the application object, the shared model and the windows, then runs the event loop.
int runApplication(int argc, char* argv[]);

} // namespace vrix
