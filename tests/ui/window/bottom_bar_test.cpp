// The bottom bar around a batch: the stopping state after "Interrompi", and a batch whose
// settings changed while it ran keeping its results until a change made after it.
#include "localization/lingua.h"
#include "ui/ui_test_model.h"
#include "ui/window/bottom_bar.h"

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Pictures large enough that a batch of them is still running when the test acts.
void addPictures(UiTestModel& t, int count) {
    QImage picture(900, 900, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = t.dir.filePath(QStringLiteral("foto %1.png").arg(i));
        QVERIFY(picture.save(path));
        paths << path;
    }
    QSignalSpy finished(&t.model, &AppModel::intakeFinished);
    t.model.addFiles(paths);
    QVERIFY(finished.count() > 0 || finished.wait(10000));
}

// The refresh the bar has gathered, and nothing else: the batch's results stay queued.
void refreshOnly(BottomBar& bar) {
    QCoreApplication::sendPostedEvents(&bar, QEvent::MetaCall);
}

QPushButton* button(BottomBar& bar, const char* italian) {
    return findNamed<QPushButton>(&bar, Lingua::translate(italian));
}

void waitForTheEnd(UiTestModel& t, BottomBar& bar) {
    QSignalSpy finished(&t.model, &AppModel::batchFinished);
    if (t.model.isZaduravong())
        QVERIFY(finished.wait(60000));
    QTest::qWait(20);
    refreshOnly(bar);
}

} // namespace

class BottomBarTest : public QObject {
    Q_OBJECT
private slots:
    void stoppingIsShownUntilTheBatchEnds() {
        UiTestModel t;
        ConversionSettings settings = t.model.settings();
        settings.format = OutputFormat::jpeg;
        settings.behavior.maxConcurrent = 1;
        t.model.setSettings(settings);
        addPictures(t, 4);
        BottomBar bar(t.model);

        t.model.convert();
        refreshOnly(bar);
        QPushButton* stop = button(bar, "Interrompi");
        QVERIFY(stop != nullptr);
        QVERIFY(stop->isEnabled() && shownWithin(stop, &bar));

        stop->click();
        refreshOnly(bar);
        QVERIFY(t.model.isZaduravong());
        QVERIFY(t.model.isStopping());
        QCOMPARE(stop->text(), Lingua::translate("Interruzione…"));
        QCOMPARE(stop->accessibleName(), stop->text());
        QVERIFY(!stop->isEnabled());
        QVERIFY(shownWithin(stop, &bar));

        waitForTheEnd(t, bar);
        QVERIFY(!shownWithin(stop, &bar));
        QPushButton* convert = button(bar, "Zaduravo");
        QVERIFY(convert != nullptr && shownWithin(convert, &bar) && convert->isEnabled());

        // The next batch can be stopped again.
        t.model.convert();
        refreshOnly(bar);
        QCOMPARE(stop->text(), Lingua::translate("Interrompi"));
        QVERIFY(stop->isEnabled() && shownWithin(stop, &bar));
        t.model.stop();
        waitForTheEnd(t, bar);
    }

    void aPresetAppliedDuringABatchLeavesItsResults() {
        UiTestModel t;
        t.model.selectFormat(OutputFormat::jpeg);
        addPictures(t, 2);
        BottomBar bar(t.model);
        Preset png;
        png.id = "prova";
        png.name = "Prova";
        png.format = OutputFormat::png;

        t.model.convert();
        QVERIFY(t.model.isZaduravong());
        t.model.applyPreset(png);
        waitForTheEnd(t, bar);

        QCOMPARE(t.model.settings().format, OutputFormat::png);
        for (const FileItem& item : t.model.items())
            QCOMPARE(item.status.kind, FileItemStatus::Kind::done);
        QVERIFY(t.model.lastSummary().value_or(QString()).startsWith(
            QStringLiteral("2 file zaduravoti")));
        QPushButton* convert = button(bar, "Zaduravo");
        QVERIFY(convert != nullptr);
        QVERIFY(shownWithin(convert, &bar));
        QVERIFY(!convert->isEnabled()); // nothing is waiting

        // With no batch running, a change of the format readies the list for it.
        t.model.selectFormat(OutputFormat::tiff);
        refreshOnly(bar);
        for (const FileItem& item : t.model.items())
            QCOMPARE(item.status.kind, FileItemStatus::Kind::waiting);
        QVERIFY(convert->isEnabled());
    }
};

QTEST_MAIN(BottomBarTest)
#include "bottom_bar_test.moc"
