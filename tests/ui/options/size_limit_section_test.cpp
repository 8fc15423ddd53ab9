// The size-limit section: its size texts, the switch's values per destination, the picker's
// rows for a limit outside the list.
#include "localization/lingua.h"
#include "ui/options/size_limit_section.h"
#include "ui/ui_test_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Collects the text of every row in index order, so a whole list can be checked with one QCOMPARE.
// An empty picker gives an empty list.
QStringList rows(const QComboBox& picker) {
    QStringList texts;
    for (int i = 0; i < picker.count(); ++i)
        texts << picker.itemText(i);
    return texts;
}

// Passes each Italian source text through Lingua::translate and keeps the order, so the expected
// rows match the picker in whatever language the test runs.
QStringList translated(const QStringList& texts) {
    QStringList result;
    for (const QString& text : texts)
        result << Lingua::translate(text);
    return result;
}

// These are the seven fixed sizes the picker is expected to list, in order. Index 4 is 5 MB and
// index 6 is 20 MB, which later steps pick and check as 5120 and 20480 kilobytes.
const QStringList sevenRows{"512 KB", "1 MB", "2 MB", "3 MB", "5 MB", "10 MB", "20 MB"};

} // namespace

class SizeLimitSectionTest : public QObject {
    Q_OBJECT
private slots:
    // Below 1024 the count shows in KB unchanged. From 1024 up, whole megabytes show with no
    // decimal and other values with one, so 1025 gives 1.0 MB and not 1 MB.
    void sizeTexts_data() {
        QTest::addColumn<qlonglong>("kilobytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("512") << 512LL << "512 KB";
        QTest::newRow("1023") << 1023LL << "1023 KB";
        QTest::newRow("300") << 300LL << "300 KB";
        QTest::newRow("1024") << 1024LL << "1 MB";
        QTest::newRow("4096") << 4096LL << "4 MB";
        QTest::newRow("20480") << 20480LL << "20 MB";
        QTest::newRow("1536") << 1536LL << "1.5 MB";
        QTest::newRow("1100") << 1100LL << "1.1 MB";
        QTest::newRow("1025 is not whole") << 1025LL << "1.0 MB";
        // Halves round as printf rounds them: to the even digit when the value is exact.
        QTest::newRow("1280 is 1.25") << 1280LL << "1.2 MB";
        // Unlike 1.25, which goes down to 1.2, this case shows the even-digit rule can also round
        // up: 1.75 becomes 1.8.
        QTest::newRow("1792 is 1.75") << 1792LL << "1.8 MB";
        QTest::newRow("2304 is 2.25") << 2304LL << "2.2 MB";
    }
    // Each row is checked first under the C locale, then again with an Italian default locale
    // whose decimal separator is a comma.
    void sizeTexts() {
        QFETCH(qlonglong, kilobytes);
        QFETCH(QString, text);
        QCOMPARE(formatKilobytes(kilobytes), text);
        // A point whatever the locale.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        QCOMPARE(formatKilobytes(kilobytes), text);
        // Puts the C locale back so the next data row and later tests start from the same default.
        QLocale::setDefault(QLocale::c());
    }

    // A destination of -1 means none is applied, so the fresh model's default of 1024 is expected.
    // Email expects 2048 and print expects 1024.
    void switchOnUsesTheDestinationsDefault_data() {
        QTest::addColumn<int>("destination"); // -1: none
        QTest::addColumn<qlonglong>("limit");
        QTest::newRow("none") << -1 << 1024LL;
        QTest::newRow("email") << int(Destination::email) << 2048LL;
        QTest::newRow("print") << int(Destination::print) << 1024LL;
    }
    void switchOnUsesTheDestinationsDefault() {
        QFETCH(int, destination);
        QFETCH(qlonglong, limit);
        UiTestModel t;
        // A limit of 0 is what the section shows as the switch off (see the check after the second
        // click below). It is set after the destination so each case starts with the switch off.
        if (destination >= 0) {
            t.model.applyDestination(Destination(destination));
            t.model.setMaxKB(0);
        }
        SizeLimitSection section(t.model);
        QVERIFY(!section.limitSwitch()->isChecked());
        QVERIFY(section.pickerRow()->isHidden() && section.noteRow()->isHidden());

        // Turning the switch on must write the destination's default to both the live model and
        // the stored settings, show the picker and note rows, and select the matching row.
        section.limitSwitch()->click();
        QCOMPARE(t.model.settings().image.maxKB, limit);
        QCOMPARE(t.storedSettings()->image.maxKB, limit);
        QVERIFY(!section.pickerRow()->isHidden() && !section.noteRow()->isHidden());
        QCOMPARE(section.limitPicker()->currentText(), Lingua::translate(formatKilobytes(limit)));

        // Off and on again: the default again, not the value chosen before.
        section.limitPicker()->setCurrentIndex(6);
        // setCurrentIndex does not emit activated, the signal for a user's choice. It is emitted
        // by hand so the section takes index 6 (20 MB, 20480 KB) as picked.
        emit section.limitPicker()->activated(6);
        QCOMPARE(t.model.settings().image.maxKB, 20480);
        section.limitSwitch()->click();
        QCOMPARE(t.model.settings().image.maxKB, 0);
        QVERIFY(section.pickerRow()->isHidden() && section.noteRow()->isHidden());
        section.limitSwitch()->click();
        QCOMPARE(t.model.settings().image.maxKB, limit);
    }

    // 300 KB is not among the seven sizes, so the picker is expected to append it as an eighth row
    // and select index 7.
    void limitOutsideTheListGetsAnEighthRow() {
        UiTestModel t;
        t.model.setMaxKB(300);
        SizeLimitSection section(t.model);
        QComboBox& picker = *section.limitPicker();
        QCOMPARE(rows(picker), translated(sevenRows + QStringList{"300 KB"}));
        QCOMPARE(picker.currentIndex(), 7);

        // Picking a listed size (index 4, 5 MB = 5120 KB) must drop the extra row and leave only
        // the seven.
        picker.setCurrentIndex(4);
        emit picker.activated(4);
        QCOMPARE(t.model.settings().image.maxKB, 5120);
        QCOMPARE(rows(picker), translated(sevenRows));
        QCOMPARE(picker.currentText(), Lingua::translate("5 MB"));
    }

    // The section is built before the model changes, so this checks that it follows the model
    // afterwards. Default ConversionSettings turn the switch off and hide the picker row.
    void followsLimitsSetElsewhere() {
        UiTestModel t;
        SizeLimitSection section(t.model);
        t.model.setMaxKB(1536);
        QVERIFY(section.limitSwitch()->isChecked());
        QCOMPARE(section.limitPicker()->currentText(), Lingua::translate("1.5 MB"));
        t.model.setSettings(ConversionSettings{});
        QVERIFY(!section.limitSwitch()->isChecked());
        QVERIFY(section.pickerRow()->isHidden());
    }
};

QTEST_MAIN(SizeLimitSectionTest)
#include "size_limit_section_test.moc"
