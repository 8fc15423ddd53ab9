// Controls on a dark desktop: in the application's style (over Fusion), an unchecked check
// box, the frame of a field and the picker's selected segment stand out from what lies behind
// them, after the desktop turns dark while they are shown; a light palette draws exactly as
// Fusion does; a destructive button's label is a red that reads on either palette; the large
// capsule buttons take the new palette's colours.
#include "ui/desktop_palettes.h"
#include "ui/widgets/button_styles.h"
#include "ui/widgets/contrast_style.h"
#include "ui/widgets/grouped_form.h"
#include "ui/widgets/segmented_picker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace vrix;
using namespace vrix::testing;

namespace {

double lightness(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).lightnessF();
}

// Relative luminance, as contrast ratios are worked out.
double luminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

// How much of a rectangle's outline stands out from the background: the share of points along
// its four sides (corners left out) where one of the outermost three pixels differs from the
// background's lightness by more than a fifth.
double outlineShare(const QImage& image, const QRect& rect, double background) {
    int standing = 0;
    int points = 0;
    const auto stands = [&](int x, int y) {
        return QRect(0, 0, image.width(), image.height()).contains(x, y) &&
               std::abs(lightness(image, x, y) - background) > 0.2;
    };
    const auto side = [&](QPoint start, QPoint along, QPoint inward, int length) {
        for (int step = length / 5; step < length - length / 5; ++step) {
            const QPoint at = start + along * step;
            bool found = false;
            for (int depth = 0; depth < 3 && !found; ++depth)
                found = stands(at.x() + inward.x() * depth, at.y() + inward.y() * depth);
            standing += found ? 1 : 0;
            ++points;
        }
    };
    side(rect.topLeft(), {1, 0}, {0, 1}, rect.width());
    side(rect.bottomLeft(), {1, 0}, {0, -1}, rect.width());
    side(rect.topLeft(), {0, 1}, {1, 0}, rect.height());
    side(rect.topRight(), {0, 1}, {-1, 0}, rect.height());
    return points > 0 ? double(standing) / points : 0;
}

// Mean lightness of a small patch beside the leading edge of a button, away from its text.
double fillLightness(const QImage& image, const QRect& button) {
    double sum = 0;
    int count = 0;
    for (int y = button.center().y() - 2; y <= button.center().y() + 2; ++y)
        for (int x = button.left() + 3; x <= button.left() + 5; ++x) {
            sum += lightness(image, x, y);
            ++count;
        }
    return sum / count;
}

// A section of the grouped form, as the options and settings show them, holding the controls.
struct Form {
    GroupedForm form;
    QCheckBox* box = new QCheckBox(QStringLiteral("Bianco e nero"));
    QLineEdit* field = new QLineEdit;
    QSpinBox* spin = new QSpinBox;
    SegmentedPicker* picker = new SegmentedPicker;

    Form() {
        FormSection* section = form.addSection(QStringLiteral("Pagina"));
        section->addFullRow(box);
        section->addRow(QStringLiteral("Aggiungi al nome"), field);
        section->addRow(QStringLiteral("Dimensione testo"), spin);
        picker->addSegment(QStringLiteral("Verticale"), 0);
        picker->addSegment(QStringLiteral("Orizzontale"), 1);
        picker->setValue(0);
        section->addRow(QStringLiteral("Orientamento"), picker);
        form.finish();
        form.resize(360, 260);
    }
    QRect rectOf(const QWidget* widget) const {
        return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
    }
    QRect indicatorRect() const {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        return indicator.translated(box->mapTo(&form, QPoint(0, 0)));
    }
};

} // namespace

class ContrastStyleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QApplication::setStyle(new ContrastStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    }
    void init() { QApplication::setPalette(lightDesktopPalette()); }

    // Shown on a light palette, then the desktop turns dark.
    void controlsStandOutOnADarkPalette() {
        Form shown;
        shown.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.form));
        QApplication::setPalette(darkDesktopPalette());
        QApplication::processEvents();
        const QImage image = shown.form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double base = QColor(0x1e, 0x1e, 0x1e).lightnessF();

        QVERIFY2(outlineShare(image, shown.indicatorRect(), base) > 0.9, "unchecked check box");
        QVERIFY2(outlineShare(image, shown.rectOf(shown.field), base) > 0.9, "field frame");
        QVERIFY2(outlineShare(image, shown.rectOf(shown.spin), base) > 0.9, "spin box frame");

        const QRect chosen = shown.rectOf(shown.picker->segment(0));
        const QRect other = shown.rectOf(shown.picker->segment(1));
        QVERIFY2(fillLightness(image, chosen) > fillLightness(image, other) + 0.1,
                 "selected segment");
    }

    // On a light palette nothing changes: the style draws what Fusion draws.
    void lightPaletteDrawsAsFusion() {
        Form styled;
        styled.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&styled.form));
        const QImage ours = styled.form.grab().toImage();

        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        Form plain;
        for (QWidget* widget : plain.form.findChildren<QWidget*>())
            widget->setStyle(fusion);
        plain.form.setStyle(fusion);
        plain.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain.form));
        const QImage theirs = plain.form.grab().toImage();
        QCOMPARE(ours, theirs);
        // The selected segment differs there too.
        const QImage image = ours.convertToFormat(QImage::Format_RGB32);
        QVERIFY(fillLightness(image, styled.rectOf(styled.picker->segment(0))) <
                fillLightness(image, styled.rectOf(styled.picker->segment(1))) - 0.03);
        delete fusion;
    }

    // The label of a destructive button is red, and on a dark palette a red light enough to
    // read on the button.
    void destructiveLabelReadsOnEitherPalette_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void destructiveLabelReadsOnEitherPalette() {
        QFETCH(bool, dark);
        QPushButton button(QStringLiteral("Ripristina impostazioni predefinite"));
        markDestructive(&button);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QApplication::setPalette(dark ? darkDesktopPalette() : lightDesktopPalette());
        QApplication::processEvents();
        const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect face = button.rect();
        const double fill = luminance(image.pixelColor(face.left() + 4, face.center().y()));
        // The strongest contrast of the label's red pixels with the button's face.
        int red = 0;
        double contrast = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor color = image.pixelColor(x, y);
                if (color.red() > color.green() + 80 && color.red() > color.blue() + 80) {
                    ++red;
                    const double text = luminance(color);
                    contrast = std::max(contrast, (std::max(text, fill) + 0.05) /
                                                      (std::min(text, fill) + 0.05));
                }
            }
        QVERIFY2(red > 30, "the label is red");
        QVERIFY2(contrast > 3.5, qPrintable(QString::number(contrast)));
    }

    void largeButtonsFollowAChangeOfPalette() {
        QWidget holder;
        auto* bordered = new QPushButton(QStringLiteral("Dalle Foto…"), &holder);
        styleLargeButton(bordered, ButtonLook::bordered);
        auto* prominent = new QPushButton(QStringLiteral("Scegli file…"), &holder);
        styleLargeButton(prominent, ButtonLook::prominent);
        prominent->move(0, 40);
        holder.resize(200, 80);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        const auto face = [](QPushButton* button) {
            const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return fillLightness(image, button->rect());
        };
        QVERIFY(face(bordered) > 0.8);

        QApplication::setPalette(darkDesktopPalette());
        QTRY_VERIFY(face(bordered) < 0.35);
        QCOMPARE(bordered->palette().color(QPalette::ButtonText), QColor(Qt::white));
        QCOMPARE(prominent->palette().color(QPalette::Button), QColor(0x35, 0x84, 0xe4));
    }
};

QTEST_MAIN(ContrastStyleTest)
#include "contrast_style_test.moc"
