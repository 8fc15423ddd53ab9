/*
 * Sets the main window's literal, untranslated title and its starting size.
 */
#include "ui/main_window.h"

namespace vrix {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setWindowTitle(QStringLiteral("Vrix Converter"));
    resize(940, 640);
}

} // namespace vrix
