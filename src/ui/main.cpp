#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vrix Converter"));
    QApplication::setOrganizationName(QStringLiteral("Vrix"));

    // The main scene's title is one of the few texts that is never translated.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vrix Converter"));
    window.resize(940, 640);
    window.show();
    return QApplication::exec();
}
