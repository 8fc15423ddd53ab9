// The mouse wheel over the options column and the settings window: over a picker, slider or
// spin box without focus it scrolls the column and changes nothing; once the control has focus
// it changes the value. Real wheel turns, delivered as the windowing system delivers them.
#include "localization/lingua.h"
#include "ui/options/options_view.h"
#include "ui/settings/settings_window.h"
#include "ui/ui_test_model.h"
#include "ui/wheel_support.h"
#include "ui/widgets/wheel_guard.h"

#include <QComboBox>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Looks the control up by its translated title through findNamed, which returns null if nothing of
// type W has that name.
template <typename W> W* control(QWidget* root, const char* title) {
    return findNamed<W>(root, Lingua::translate(title));
}

// Null when the view has no scroll area, which the tests would then trip on when reading the bar.
QScrollBar* columnScrollBar(QWidget* view) {
    auto* scroll = view->findChild<QScrollArea*>();
    return scroll != nullptr ? scroll->verticalScrollBar() : nullptr;
}

// The options column in a short window, so it has to scroll, shown and active.
void showShort(QWidget& view) {
    // A 420-pixel-high window makes the column taller than its viewport, and the window must be
    // active for the focus checks to hold.
    view.resize(340, 420);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
}

// Scrolls the column so the control sits in its upper part, with room to scroll further.
void bringIntoView(QWidget* view, QWidget* target) {
    auto* scroll = view->findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    // Puts the control 60 pixels below the top of the viewport, clamped at 0: a control at 500
    // gives a bar value of 440; the check then requires room to scroll further down.
    const int top = target->mapTo(scroll->widget(), QPoint(0, 0)).y();
    bar->setValue(std::max(0, top - 60));
    QApplication::processEvents();
    QVERIFY(bar->value() < bar->maximum());
}

} // namespace

class WheelGuardTest : public QObject {
    Q_OBJECT
private slots:
    // A focus-free picker must not change the in-memory settings nor the stored ones, while the
    // column moves.
    void unfocusedPickerLetsTheColumnScroll() {
        UiTestModel t;
        t.model.selectFormat(OutputFormat::pdf);
        OptionsView view(t.model);
        showShort(view);
        auto* paper = control<QComboBox>(&view, "Formato carta");
        QVERIFY(paper != nullptr);
        QVERIFY(!paper->hasFocus());
        bringIntoView(&view, paper);
        const ConversionSettings settings = t.model.settings();
        const auto stored = t.storedSettings();
        QScrollBar* bar = columnScrollBar(&view);
        const int scrolled = bar->value();

        // A negative turn scrolls the column down, which the bar's larger value confirms; the
        // picker must also not take focus from the wheel.
        turnWheel(paper, -2);
        QCOMPARE(t.model.settings().document.paper, Paper::a4);
        QVERIFY(t.model.settings() == settings);
        QVERIFY(t.storedSettings() == stored);
        QVERIFY2(bar->value() > scrolled, "the column did not scroll");
        QVERIFY(!paper->hasFocus());
    }

    // A finished row must stay done: changing the size limit through a stray wheel turn would
    // change maxKB and the row's state.
    void unfocusedSizeLimitKeepsFinishedRowsDone() {
        UiTestModel t;
        t.model.selectFormat(OutputFormat::jpeg);
        t.model.setMaxKB(1024);
        const QString source = t.dir.filePath(QStringLiteral("Foto di Roma.png"));
        QImage picture(160, 100, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        QVERIFY(picture.save(source));
        QSignalSpy added(&t.model, &AppModel::intakeFinished);
        t.model.addFiles({source});
        QVERIFY(added.count() > 0 || added.wait(10000));
        QSignalSpy finished(&t.model, &AppModel::batchFinished);
        t.model.convert();
        // Either the signal already came or the wait must succeed within 30 s, otherwise the case
        // fails here.
        QVERIFY(finished.count() > 0 || finished.wait(30000));
        QCOMPARE(t.model.items()[0].status.kind, FileItemStatus::Kind::done);

        OptionsView view(t.model);
        showShort(view);
        auto* limit = control<QComboBox>(&view, "Ogni file sotto");
        QVERIFY(limit != nullptr);
        bringIntoView(&view, limit);
        QScrollBar* bar = columnScrollBar(&view);
        const int scrolled = bar->value();

        turnWheel(limit, -2);
        QCOMPARE(t.model.settings().image.maxKB, 1024);
        QCOMPARE(t.model.items()[0].status.kind, FileItemStatus::Kind::done);
        QVERIFY2(bar->value() > scrolled, "the column did not scroll");
    }

    // Each kind of control: without focus the wheel leaves it, with focus it changes it.
    void focusedControlsTakeTheWheel() {
        // Each field is read as a double so an enum, an int and a real setting compare the same
        // way.
        struct Case {
            const char* title;
            OutputFormat format;
            std::function<double(const ConversionSettings&)> field;
        };
        const Case cases[] = {
            {"Formato carta", OutputFormat::pdf,
             [](const ConversionSettings& s) { return double(s.document.paper); }},
            {"Dimensione testo", OutputFormat::pdf,
             [](const ConversionSettings& s) { return s.document.fontSize; }},
            {"Qualità", OutputFormat::jpeg,
             [](const ConversionSettings& s) { return s.image.quality; }},
        };
        for (const Case& each : cases) {
            UiTestModel t;
            t.model.selectFormat(each.format);
            OptionsView view(t.model);
            showShort(view);
            auto* target = control<QWidget>(&view, each.title);
            QVERIFY2(target != nullptr, each.title);
            // The guard must be installed on the control for the checks below to concern it.
            QVERIFY(WheelGuard::guards(target));
            bringIntoView(&view, target);
            const double before = each.field(t.model.settings());

            // One notch without focus leaves the value; after tab focus the same notch changes it
            // both in the model and in the stored settings.
            turnWheel(target, -1);
            QVERIFY2(each.field(t.model.settings()) == before, each.title);

            target->setFocus(Qt::TabFocusReason);
            QVERIFY(target->hasFocus());
            turnWheel(target, -1);
            QVERIFY2(each.field(t.model.settings()) != before, each.title);
            // The stored settings must exist and already hold the new value.
            QVERIFY2(t.storedSettings() && each.field(*t.storedSettings()) != before, each.title);
        }
    }

    // A combo box made after the view is built must be guarded too, without any call on the guard.
    void controlAddedLaterIsGuarded() {
        UiTestModel t;
        OptionsView view(t.model);
        showShort(view);
        auto* scroll = view.findChild<QScrollArea*>();
        auto* late = new QComboBox(scroll->widget());
        late->addItems({QStringLiteral("uno"), QStringLiteral("due"), QStringLiteral("tre")});
        // Placed 200 pixels below the current scroll position, inside the scrolled widget, so it
        // is in view.
        late->move(20, scroll->verticalScrollBar()->value() + 200);
        late->show();
        late->raise();
        QApplication::processEvents();
        // Without wheel focus a turn cannot give the combo focus and so reach its value.
        QVERIFY(late->focusPolicy() != Qt::WheelFocus);

        turnWheel(late, -2);
        QCOMPARE(late->currentIndex(), 0);
        late->setFocus(Qt::MouseFocusReason);
        turnWheel(late, -1);
        // With focus, one notch down moves the combo from its first item to the second.
        QCOMPARE(late->currentIndex(), 1);
    }

    void settingsWindowSpinBox() {
        UiTestModel t;
        SettingsWindow window(t.model, &t.folders);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* concurrent = control<QSpinBox>(&window, "Conversioni simultanee");
        QVERIFY(concurrent != nullptr);
        const int before = t.model.settings().behavior.maxConcurrent;

        // A positive turn over the unfocused spin box leaves the limit and does not focus it.
        turnWheel(concurrent, 2);
        QCOMPARE(t.model.settings().behavior.maxConcurrent, before);
        QVERIFY(!concurrent->hasFocus());

        concurrent->setFocus(Qt::MouseFocusReason);
        turnWheel(concurrent, 1);
        // With focus, one notch up raises the limit by exactly one.
        QCOMPARE(t.model.settings().behavior.maxConcurrent, before + 1);
    }
};

QTEST_MAIN(WheelGuardTest)
#include "wheel_guard_test.moc"
