// The destination chips: choosing, choosing again to go back to a plain format, switching, and
// the sentence under the chips.
#include "localization/lingua.h"
#include "ui/options/destination_strip.h"
#include "ui/ui_test_model.h"

#include <QLabel>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Scans strip.chips() in order and returns the first chip whose destination matches, or nullptr if
// none does. Tests call ->click() on the result directly, so each destination they use must have a
// chip.
DestinationChip* chip(const DestinationStrip& strip, Destination destination) {
    for (DestinationChip* each : strip.chips())
        if (each->destination() == destination)
            return each;
    return nullptr;
}

// Counts the chips that report isSelected(). The tests use it to check that one chip at most is
// selected, and that none is once the model is back on a plain format.
int selectedCount(const DestinationStrip& strip) {
    int count = 0;
    for (DestinationChip* each : strip.chips())
        count += each->isSelected() ? 1 : 0;
    return count;
}

} // namespace

class DestinationStripTest : public QObject {
    Q_OBJECT
private slots:
    void sixChipsInOrderWithTheirTooltips() {
        UiTestModel t;
        DestinationStrip strip(t.model);
        // There are 6 chips, and chip i belongs to allCases<Destination>()[i]. Each chip's
        // accessible name is the translated short name and its tooltip is the translated detail.
        QCOMPARE(int(strip.chips().size()), 6);
        const auto cases = allCases<Destination>();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            DestinationChip* each = strip.chips()[i];
            QCOMPARE(each->destination(), cases[i]);
            QCOMPARE(each->accessibleName(), Lingua::translate(shortName(cases[i])));
            QCOMPARE(each->toolTip(), Lingua::translate(detail(cases[i])));
        }
        // Nothing is chosen at start, so no chip is selected and the sentence under the chips
        // stays hidden.
        QCOMPARE(selectedCount(strip), 0);
        QVERIFY(strip.detailLabel()->isHidden());
    }

    void tapChoosesTapAgainGoesBack() {
        UiTestModel t;
        DestinationStrip strip(t.model);
        // The settings from before any choice, kept so that applyDestination(email, before)
        // predicts what the model should hold after the click.
        const ConversionSettings before = t.model.settings();

        chip(strip, Destination::email)->click();
        QCOMPARE(t.model.destination(), std::optional(Destination::email));
        QVERIFY(chip(strip, Destination::email)->isSelected());
        QCOMPARE(selectedCount(strip), 1);
        QVERIFY(!strip.detailLabel()->isHidden());
        QCOMPARE(strip.detailLabel()->text(), Lingua::translate(detail(Destination::email)));
        const ConversionSettings emailSettings = applyDestination(Destination::email, before);
        QVERIFY(t.model.settings() == emailSettings);
        QCOMPARE(t.store.value(AppModel::destinationKey).toString(), QStringLiteral("email"));

        // Clicking the selected chip again clears the destination. The settings that email applied
        // stay as they are, and only the stored destination key is removed.
        chip(strip, Destination::email)->click();
        QVERIFY(!t.model.destination());
        QCOMPARE(selectedCount(strip), 0);
        // The chip's checked state is cleared as well as its selected state.
        QVERIFY(!chip(strip, Destination::email)->isChecked());
        QVERIFY(strip.detailLabel()->isHidden());
        QVERIFY(t.model.settings() == emailSettings);
        QVERIFY(!t.store.contains(AppModel::destinationKey));
    }

    void anotherChipSwitchesDirectly() {
        UiTestModel t;
        DestinationStrip strip(t.model);
        chip(strip, Destination::email)->click();
        // Clicking print while email is chosen moves straight to print, so the chips never pass
        // through a state with no destination.
        chip(strip, Destination::print)->click();
        QCOMPARE(t.model.destination(), std::optional(Destination::print));
        QVERIFY(!chip(strip, Destination::email)->isSelected());
        QVERIFY(chip(strip, Destination::print)->isSelected());
        QCOMPARE(strip.detailLabel()->text(), Lingua::translate(detail(Destination::print)));
    }

    void followsDestinationsChosenElsewhere() {
        UiTestModel t;
        DestinationStrip strip(t.model);
        // The destination is changed on the model, not through the strip. The chips still follow
        // it, and selecting a format clears both the chip and the sentence.
        t.model.applyDestination(Destination::portal);
        QVERIFY(chip(strip, Destination::portal)->isSelected());
        t.model.selectFormat(OutputFormat::png);
        QCOMPARE(selectedCount(strip), 0);
        QVERIFY(strip.detailLabel()->isHidden());
    }
};

QTEST_MAIN(DestinationStripTest)
#include "destination_strip_test.moc"
