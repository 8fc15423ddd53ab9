/*
 * Implements the proxy style: frames, indicators, command panels, progress grooves, spin boxes,
 * combo boxes and sliders are redrawn through the base style with a substituted palette, but only
 * when the palette is dark and the base style is Fusion. visiblePalette builds and caches that
 * palette, and withPalette hands the base style an option copy carrying it. Enabled labels of
 * destructive push buttons get a red ButtonText the same way, whatever the base style.
 */
#include "ui/widgets/contrast_style.h"

#include <QApplication>
#include <QStyleOption>
#include <QWidget>

namespace vrix {

namespace {

// Per-channel linear mix: share 0 gives from, 1 gives to, and 0.38 from black to white gives a
// grey of 0.38. The result is always opaque.
QColor mixed(const QColor& from, const QColor& to, qreal share) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                            float(from.greenF() + (to.greenF() - from.greenF()) * share),
                            float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// How far towards the text colour a border sits: about as far from the field's fill as
// Fusion's borders are on a light palette.
constexpr qreal borderShare = 0.38;
// How far towards the text colour a checked or pressed button's fill goes.
constexpr qreal downShare = 0.25;
// Fusion draws its borders in the window colour darkened by this factor.
constexpr int fusionOutlineDarkening = 140;
// Palettes made at once at most (an application has a handful: the desktop's, disabled, the
// few widgets with a text colour of their own).
constexpr int madeLimit = 64;

// The primitives whose borders or fills Fusion derives from darkened palette colours.
bool isFrameOrIndicator(QStyle::PrimitiveElement element) {
    switch (element) {
    case QStyle::PE_IndicatorCheckBox:
    case QStyle::PE_IndicatorRadioButton:
    case QStyle::PE_FrameLineEdit:
    case QStyle::PE_Frame:
    case QStyle::PE_FrameTabWidget:
    case QStyle::PE_FrameTabBarBase:
    case QStyle::PE_PanelButtonCommand:
        return true;
    default:
        return false;
    }
}

// The complex controls whose frames are redrawn with the substituted palette.
bool hasFrameToMend(QStyle::ComplexControl control) {
    return control == QStyle::CC_SpinBox || control == QStyle::CC_ComboBox ||
           control == QStyle::CC_Slider;
}

// Calls draw with a copy of the option (of its own type: the style reads its fields) that
// carries the palette; with the option itself when the palette is already its own.
template <typename Draw>
void withPalette(const QStyleOption* option, const QPalette& palette, Draw draw) {
    // Equal cache keys mean the palette is unchanged, so the option is passed on without copying.
    if (palette.cacheKey() == option->palette.cacheKey()) {
        draw(option);
        return;
    }
    const auto drawCopy = [&](const auto* typed) {
        if (typed == nullptr)
            return false;
        auto copy = *typed;
        copy.palette = palette;
        draw(&copy);
        return true;
    };
    // The option is copied as its concrete type, so the fields the base style reads survive. Any
    // unlisted type falls to a plain QStyleOption copy, which carries only the common fields.
    drawCopy(qstyleoption_cast<const QStyleOptionButton*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionToolButton*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionFrame*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionTabBarBase*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionProgressBar*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionSpinBox*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionComboBox*>(option)) ||
        drawCopy(qstyleoption_cast<const QStyleOptionSlider*>(option)) || drawCopy(option);
}

} // namespace

// Dark means the window is less light than its text.
bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor destructiveTextColor(const QPalette& palette) {
    // A lighter red on a dark palette, a deeper one on a light palette.
    return isDarkPalette(palette) ? QColor(0xff, 0x7b, 0x63) : QColor(0xd7, 0x2c, 0x20);
}

ContrastStyle::ContrastStyle(QStyle* base) : QProxyStyle(base) {}

// On a light palette or any style other than Fusion, drawing passes through unchanged.
bool ContrastStyle::mendsFusion(const QPalette& palette) const {
    return isDarkPalette(palette) &&
           baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

QPalette ContrastStyle::visiblePalette(const QPalette& palette, bool down) const {
    // A palette this style made itself comes back as is, so an option that is already mended is
    // not mended twice.
    if (madeKeys_.contains(palette.cacheKey()))
        return palette;
    // Normal and down palettes are cached apart, because the same input yields a different output
    // for each.
    QHash<qint64, QPalette>& made = made_[down ? 1 : 0];
    auto found = made.constFind(palette.cacheKey());
    if (found == made.constEnd()) {
        // Once both caches together hold 64 entries, everything is cleared and rebuilt on demand.
        // This bounds memory without per-entry eviction.
        if (made_[0].size() + made_[1].size() >= madeLimit) {
            made_[0].clear();
            made_[1].clear();
            madeKeys_.clear();
        }
        QPalette visible = palette;
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Example: Base black and Text white give a grey of 0.38. It is stored lightened by
            // 140, so that Fusion's darkening by the same factor lands near the mixed grey instead
            // of near the window colour.
            const QColor border = mixed(palette.color(group, QPalette::Base),
                                        palette.color(group, QPalette::Text), borderShare);
            visible.setColor(group, QPalette::Window, border.lighter(fusionOutlineDarkening));
            // A pressed or checked button's fill moves 25% towards its text colour, which sets it
            // apart from an unchecked one.
            if (down)
                visible.setColor(group, QPalette::Button,
                                 mixed(palette.color(group, QPalette::Button),
                                       palette.color(group, QPalette::ButtonText), downShare));
        }
        found = made.insert(palette.cacheKey(), visible);
        // The made palette's own key feeds the check at the top.
        madeKeys_.insert(visible.cacheKey());
    }
    QPalette visible = *found;
    // The cached palette keeps the current group it was made with, so the caller's group is
    // applied to make Fusion pick the active, inactive or disabled colours asked for.
    visible.setCurrentColorGroup(palette.currentColorGroup());
    return visible;
}

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (!isFrameOrIndicator(element) || !mendsFusion(option->palette)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Only command-button panels that are checked or sunken get the darker down fill.
    const bool down =
        element == PE_PanelButtonCommand && (option->state & (State_On | State_Sunken)) != 0;
    withPalette(option, visiblePalette(option->palette, down), [&](const QStyleOption* copy) {
        QProxyStyle::drawPrimitive(element, copy, painter, widget);
    });
}

void ContrastStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    // Only the Active and Inactive groups are recoloured, so a disabled label keeps the palette's
    // disabled colour. This branch does not depend on Fusion or a dark palette.
    if (element == CE_PushButtonLabel && widget && widget->property(destructiveProperty).toBool() &&
        (option->state & State_Enabled)) {
        QPalette palette = option->palette;
        const QColor red = destructiveTextColor(palette);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::ButtonText, red);
        withPalette(option, palette, [&](const QStyleOption* copy) {
            QProxyStyle::drawControl(element, copy, painter, widget);
        });
        return;
    }
    // The progress groove gets the frame palette without the down fill.
    if (element == CE_ProgressBarGroove && mendsFusion(option->palette)) {
        withPalette(option, visiblePalette(option->palette, false), [&](const QStyleOption* copy) {
            QProxyStyle::drawControl(element, copy, painter, widget);
        });
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ContrastStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
    if (!hasFrameToMend(control) || !mendsFusion(option->palette)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Spin boxes, combo boxes and sliders get the frame palette without the down fill.
    withPalette(option, visiblePalette(option->palette, false), [&](const QStyleOption* copy) {
        QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(copy),
                                        painter, widget);
    });
}

int ContrastStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // Disabled text etched with a light shadow (menu section titles) blurs on a dark palette.
    // (Only the option's palette is read: a widget's palette asks the style for hints.)
    if (hint == SH_EtchDisabledText && option != nullptr && mendsFusion(option->palette))
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void installContrastStyle() {
    // Constructed without a base, it wraps the application's default style; QApplication takes
    // ownership of the style it is given.
    QApplication::setStyle(new ContrastStyle);
}

} // namespace vrix
