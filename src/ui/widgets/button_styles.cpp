/*
 * Gives push buttons a capsule look in the large size through a style sheet whose colours are
 * computed from a palette, and keeps those sheets current when the application palette changes.
 * styleLargeButton builds the sheet, records the chosen look in a dynamic property and makes sure
 * one LargeButtonRestyler exists. That filter watches the application object for palette changes
 * and later rebuilds the sheet of every push button carrying the property. markDestructive only
 * sets a property; ContrastStyle paints the red label.
 */
#include "ui/widgets/button_styles.h"

#include "ui/widgets/contrast_style.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace vrix {

namespace {

// The colours are written into the sheet as literal hex values. Prominent: accent fill, hover 10%
// lighter and pressed 15% darker (lighter(110), darker(115)), and when disabled the button text
// colour at alpha 30 of 255 for the fill and 110 for the text, as #AARRGGBB. Bordered: button
// fill, a border of the text colour at alpha 45, and min-height 28 instead of 30.
QString largeButtonSheet(const QPalette& palette, ButtonLook look) {
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::ButtonText);
    const QString css =
        look == ButtonLook::prominent
            ? QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                             " border-radius: 15px; padding: 0 18px; min-height: 30px;"
                             " font-weight: 600; }"
                             "QPushButton:hover { background: %3; }"
                             "QPushButton:pressed { background: %4; }"
                             "QPushButton:disabled { background: %5; color: %6; }")
                  .arg(accent.name(), palette.color(QPalette::HighlightedText).name(),
                       accent.lighter(110).name(), accent.darker(115).name(),
                       QColor(text.red(), text.green(), text.blue(), 30).name(QColor::HexArgb),
                       QColor(text.red(), text.green(), text.blue(), 110).name(QColor::HexArgb))
            : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                             " border-radius: 15px; padding: 0 18px; min-height: 28px; }"
                             "QPushButton:hover { background: %4; }"
                             "QPushButton:pressed { background: %5; }"
                             "QPushButton:disabled { color: %6; }")
                  .arg(palette.color(QPalette::Button).name(), text.name(),
                       QColor(text.red(), text.green(), text.blue(), 45).name(QColor::HexArgb),
                       palette.color(QPalette::Button).lighter(104).name(),
                       palette.color(QPalette::Button).darker(110).name(),
                       QColor(text.red(), text.green(), text.blue(), 110).name(QColor::HexArgb));
    return css;
}

// The property holding a large button's look, so its colours can be worked out again.
constexpr char lookProperty[] = "vrixLargeButtonLook";

// Works the large buttons' colours out again when the desktop's palette changes (a desktop
// turning dark while the program runs): their sheets hold colours, not palette roles. One for
// the application; it hears of the change on the application object (a button with a sheet
// may not).
class LargeButtonRestyler : public QObject {
    Q_OBJECT
public:
    // Parented to the application, so it is deleted with it, and filters the events sent to the
    // application object.
    explicit LargeButtonRestyler(QObject* application) : QObject(application) {
        application->installEventFilter(this);
    }
    // Creates the restyler on first use. QPointer turns null if the restyler is destroyed, so a
    // later call makes a new one. Before a QApplication exists it does nothing, so buttons styled
    // then are not followed.
    static void ensure() {
        static QPointer<LargeButtonRestyler> shared;
        if (shared.isNull() && qApp != nullptr)
            shared = new LargeButtonRestyler(qApp);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // pending_ folds a burst of palette-change events into one restyle, and the zero-delay
        // timer runs that restyle after the current event has been delivered.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, &LargeButtonRestyler::restyle);
        }
        // The event is never consumed, so other receivers still see the palette change.
        return false;
    }

private:
    // Visits every widget; only push buttons carrying the look property are touched.
    void restyle() {
        pending_ = false;
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* button = qobject_cast<QPushButton*>(widget);
            const QVariant look = button ? button->property(lookProperty) : QVariant();
            if (!look.isValid())
                continue;
            // The button's own palette holds its sheet's colours: read the desktop's.
            const QString sheet =
                largeButtonSheet(QApplication::palette(button), ButtonLook(look.toInt()));
            // Setting an identical sheet would repolish the button for nothing.
            if (sheet != button->styleSheet())
                button->setStyleSheet(sheet);
        }
    }

    bool pending_ = false;
};

} // namespace

// The sheet comes from the button's current palette. The look is stored as an int, so restyle can
// rebuild it with ButtonLook(look.toInt()).
void styleLargeButton(QPushButton* button, ButtonLook look) {
    button->setStyleSheet(largeButtonSheet(button->palette(), look));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty(lookProperty, int(look));
    LargeButtonRestyler::ensure();
}

// update() repaints a label that is already shown, so the new property takes effect.
void markDestructive(QAbstractButton* button) {
    button->setProperty(destructiveProperty, true);
    button->update();
}

} // namespace vrix

#include "button_styles.moc"
