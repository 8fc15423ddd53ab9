// The inspector's picker: given less than its longest choice needs, it shows the chosen text
// shortened with an ellipsis; the choice itself never changes.
#include "ui/options/shrinking_picker.h"

#include <QTest>

using namespace vrix;

class ShrinkingPickerTest : public QObject {
    Q_OBJECT
private slots:
    void narrowerThanItsTextItShortensIt();
};

void ShrinkingPickerTest::narrowerThanItsTextItShortensIt() {
    ShrinkingPicker picker;
    picker.addItem(QStringLiteral("Corto"));
    picker.addItem(QStringLiteral("Rimuovi la posizione GPS"));
    picker.setCurrentIndex(1);

    picker.resize(picker.sizeHint());
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QCOMPARE(picker.shownText(), QStringLiteral("Rimuovi la posizione GPS"));

    picker.resize(picker.sizeHint().width() / 2, picker.height());
    const QString shown = picker.shownText();
    QVERIFY2(shown.startsWith(QStringLiteral("Rim")) && shown.endsWith(QChar(0x2026)),
             qPrintable(shown));
    QCOMPARE(picker.currentText(), QStringLiteral("Rimuovi la posizione GPS"));
    picker.setCurrentIndex(0);
    QCOMPARE(picker.shownText(), QStringLiteral("Corto"));
}

QTEST_MAIN(ShrinkingPickerTest)
#include "shrinking_picker_test.moc"
