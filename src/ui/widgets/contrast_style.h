#pragma once
// The application's style: the style the desktop would give (Fusion on most Linux desktops),
// with what Fusion loses on a dark palette put back. Fusion derives frame and indicator borders
// from the window colour darkened, and a checked button from the button colour darkened; on a
// dark palette both end up the colour of what lies behind them, so unchecked check boxes,
// field frames and the selected segment of a picker vanish. On a dark palette this style hands
// Fusion colours that stand out instead; on a light one Fusion draws exactly as it always does.
// A destructive button's label takes a red that reads on the palette it is drawn on.
// Everything is worked out from the palette at paint time, so a desktop turning dark (or
// light) while the program runs is followed.
#include <QHash>
#include <QPalette>
#include <QProxyStyle>
#include <QSet>

namespace vrix {

// Light text on a darker window: the palette of a dark desktop.
bool isDarkPalette(const QPalette& palette);
// The text colour of an action that destroys something, for the palette.
QColor destructiveTextColor(const QPalette& palette);
// The property that marks a destructive button (see markDestructive in button_styles.h).
inline constexpr char destructiveProperty[] = "vrixDestructive";

class ContrastStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Without a base style it wraps the one the application would use anyway (the desktop's,
    // or the one chosen with -style or QT_STYLE_OVERRIDE).
    explicit ContrastStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    bool mendsFusion(const QPalette& palette) const;
    // The palette Fusion gets for a frame or indicator (down: a pressed or checked button).
    QPalette visiblePalette(const QPalette& palette, bool down) const;

    // Made palettes by the key of the palette they stand for, so Fusion's pixmap caches (keyed
    // by palette) are reused from paint to paint; and the keys of the made ones.
    mutable QHash<qint64, QPalette> made_[2];
    mutable QSet<qint64> madeKeys_;
};

// Makes the application use ContrastStyle.
void installContrastStyle();

} // namespace vrix
