// The preview reads a file off the GUI thread; a pipe named like a picture, a PDF or a text is
// shown by its icon, never opened.
#include "support/pipe_watchdog.h"
#include "ui/window/preview_window.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vrix;

class PreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void aPipeIsShownByItsIconWithoutBeingRead() {
        QTemporaryDir folder;
        std::vector<std::filesystem::path> pipes;
        for (const char* name : {"tubo.png", "tubo.pdf", "tubo.txt"}) {
            pipes.emplace_back(
                QFile::encodeName(folder.filePath(QLatin1String(name))).toStdString());
            QVERIFY(testing::makePipe(pipes.back()));
        }
        for (const auto& pipe : pipes) {
            PreviewWindow::Content content;
            QVERIFY2(testing::endsWithoutWaitingOn(pipes,
                                                   [&] {
                                                       content = PreviewWindow::load(
                                                           QFile::decodeName(pipe.c_str()),
                                                           QSize(400, 400));
                                                   }),
                     pipe.c_str());
            QVERIFY(content.image.isNull());
            QVERIFY(content.text.isNull());
        }
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "preview_window_test.moc"
