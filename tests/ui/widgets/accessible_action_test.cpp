// Assistive technology acts on a control through its accessible default action; that must do
// what a click does. Each button of the destination strip, the options column and the settings
// window is clicked in one world and activated through QAccessible in another, and the two
// models must agree.
#include "localization/lingua.h"
#include "ui/options/destination_strip.h"
#include "ui/options/options_view.h"
#include "ui/settings/settings_window.h"
#include "ui/ui_test_model.h"
#include "ui/widgets/segmented_picker.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace vrix;
using namespace vrix::testing;

namespace {

// What the screen reader calls: the first action of the control's accessible interface.
QString defaultAction(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QAccessibleActionInterface* actions = accessible ? accessible->actionInterface() : nullptr;
    if (actions == nullptr || actions->actionNames().isEmpty())
        return {};
    return actions->actionNames().constFirst();
}

void performDefaultAction(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    accessible->actionInterface()->doAction(defaultAction(control));
}

// One window of a kind over a model of its own, in a given starting state.
struct World {
    UiTestModel t;
    std::unique_ptr<QWidget> window;
};

using Setup = std::function<void(AppModel&)>;
using Build = std::function<QWidget*(UiTestModel&)>;

std::unique_ptr<World> makeWorld(const Setup& setup, const Build& build) {
    auto world = std::make_unique<World>();
    setup(world->t.model);
    world->window.reset(build(world->t));
    return world;
}

// The buttons a person can reach, in a fixed order: shown, enabled, without a menu.
QList<QAbstractButton*> reachableButtons(QWidget* window) {
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const auto* tool = qobject_cast<QToolButton*>(button);
        const auto* push = qobject_cast<QPushButton*>(button);
        if (!shownWithin(button, window) || !button->isEnabled() ||
            button->accessibleName().isEmpty() || (tool && tool->menu()) || (push && push->menu()))
            continue;
        buttons << button;
    }
    return buttons;
}

bool sameOutcome(World& clicked, World& activated) {
    return clicked.t.model.settings() == activated.t.model.settings() &&
           clicked.t.model.destination() == activated.t.model.destination() &&
           clicked.t.storedSettings() == activated.t.storedSettings();
}

} // namespace

class AccessibleActionTest : public QObject {
    Q_OBJECT
private slots:
    // First of the tests: its chip is the first this program builds. Qt keeps the accessible
    // interface it first makes for a widget, so the click form must be in place before then.
    void firstChipBuiltChoosesItsDestination() {
        UiTestModel t;
        DestinationStrip strip(t.model);
        DestinationChip* first = strip.chips().front();
        QCOMPARE(first->destination(), allCases<Destination>().front());
        const ConversionSettings before = t.model.settings();

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(first);
        QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(t.model.destination(), std::optional(first->destination()));
        QVERIFY(t.model.settings() == applyDestination(first->destination(), before));
        QVERIFY(first->isSelected());
    }

    void chipToggleAppliesTheDestination() {
        UiTestModel t;
        DestinationStrip strip(t.model);
        DestinationChip* email = strip.chips()[1];
        QCOMPARE(email->destination(), Destination::email);
        QCOMPARE(defaultAction(email), QAccessibleActionInterface::toggleAction());
        const ConversionSettings before = t.model.settings();

        performDefaultAction(email);
        QCOMPARE(t.model.destination(), std::optional(Destination::email));
        QVERIFY(t.model.settings() == applyDestination(Destination::email, before));
        QVERIFY(QAccessible::queryAccessibleInterface(email)->state().checked);
        QCOMPARE(strip.detailLabel()->text(), Lingua::translate(detail(Destination::email)));

        // Toggled again: back to a plain format, as a second click.
        performDefaultAction(email);
        QCOMPARE(t.model.destination(), std::nullopt);
        QVERIFY(!QAccessible::queryAccessibleInterface(email)->state().checked);
    }

    void segmentToggleChoosesItsValue() {
        UiTestModel t;
        t.model.selectFormat(OutputFormat::pdf);
        OptionsView view(t.model);
        auto* orientation = view.findChild<SegmentedPicker*>();
        QVERIFY(orientation != nullptr);
        QAbstractButton* landscape = orientation->segment(int(PageOrientation::landscape));
        QCOMPARE(defaultAction(landscape), QAccessibleActionInterface::toggleAction());
        performDefaultAction(landscape);
        QCOMPARE(t.model.settings().document.orientation, PageOrientation::landscape);
        QCOMPARE(t.storedSettings()->document.orientation, PageOrientation::landscape);
    }

    // Every reachable button: the accessible default action ends where a click ends.
    void everyButtonsActionDoesWhatAClickDoes_data() {
        QTest::addColumn<int>("window");
        QTest::newRow("destination strip") << 0;
        QTest::newRow("options, PDF") << 1;
        QTest::newRow("options, JPEG with a destination") << 2;
        QTest::newRow("settings") << 3;
    }
    void everyButtonsActionDoesWhatAClickDoes() {
        QFETCH(int, window);
        const Setup setups[] = {
            [](AppModel&) {},
            [](AppModel& model) { model.selectFormat(OutputFormat::pdf); },
            [](AppModel& model) { model.applyDestination(Destination::email); },
            [](AppModel& model) {
                ConversionSettings changed = model.settings();
                changed.format = OutputFormat::png;
                model.setSettings(changed);
            },
        };
        const Build builds[] = {
            [](UiTestModel& t) -> QWidget* { return new DestinationStrip(t.model); },
            [](UiTestModel& t) -> QWidget* { return new OptionsView(t.model); },
            [](UiTestModel& t) -> QWidget* { return new OptionsView(t.model); },
            [](UiTestModel& t) -> QWidget* { return new SettingsWindow(t.model, &t.folders); },
        };
        const qsizetype count =
            reachableButtons(makeWorld(setups[window], builds[window])->window.get()).size();
        QVERIFY(count > 0);
        for (qsizetype i = 0; i < count; ++i) {
            auto clicked = makeWorld(setups[window], builds[window]);
            auto activated = makeWorld(setups[window], builds[window]);
            QAbstractButton* byMouse = reachableButtons(clicked->window.get()).at(i);
            QAbstractButton* byReader = reachableButtons(activated->window.get()).at(i);
            QCOMPARE(byReader->accessibleName(), byMouse->accessibleName());
            QVERIFY2(!defaultAction(byReader).isEmpty(), qPrintable(byReader->accessibleName()));

            byMouse->click();
            performDefaultAction(byReader);
            // "Press" clicks after a short visible press.
            QTRY_VERIFY2_WITH_TIMEOUT(sameOutcome(*clicked, *activated),
                                      qPrintable(byReader->accessibleName()), 2000);
        }
    }
};

QTEST_MAIN(AccessibleActionTest)
#include "accessible_action_test.moc"
