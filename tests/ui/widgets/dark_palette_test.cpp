// Symbols on a dark desktop: a one-colour symbol (the icon theme's symbolic form, or the
// drawing that stands in for it) is drawn in the palette's text colour, so it is light on a
// dark palette, dark on a light one, and follows a change of palette; the toolbar, the preset
// and target buttons show theirs.
#include "localization/lingua.h"
#include "ui/desktop_palettes.h"
#include "ui/ui_test_model.h"
#include "ui/widgets/symbols.h"
#include "ui/window/main_window.h"
#include "ui/window/target_menu.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace vrix;
using namespace vrix::testing;

namespace {

// The first-run keys of the default settings store stay in a folder of this run.
const bool privateConfig = [] {
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", config.path().toUtf8());
    return true;
}();

// Mean lightness (0..1) of the visible pixels of a picture, weighted by their opacity.
double meanLightness(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    double weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            sum += color.lightnessF() * color.alphaF();
            weight += color.alphaF();
        }
    return weight > 0 ? sum / weight : -1;
}

// The pixels of a button's symbol as it draws them: the button drawn with its icon, against
// the same button drawn with an invisible icon of the same size. Mean lightness of the pixels
// that differ, and of the rest (the background).
struct SymbolPixels {
    double symbol = -1;
    double background = -1;
    int count = 0;
};

SymbolPixels symbolPixels(QAbstractButton* button) {
    const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QIcon icon = button->icon();
    QPixmap blank(button->iconSize());
    blank.fill(Qt::transparent);
    button->setIcon(QIcon(blank));
    const QImage bare = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setIcon(icon);
    SymbolPixels pixels;
    double symbolSum = 0;
    double backgroundSum = 0;
    int backgroundCount = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor color = drawn.pixelColor(x, y);
            if (drawn.pixel(x, y) != bare.pixel(x, y)) {
                symbolSum += color.lightnessF();
                ++pixels.count;
            } else {
                backgroundSum += color.lightnessF();
                ++backgroundCount;
            }
        }
    pixels.symbol = pixels.count > 0 ? symbolSum / pixels.count : -1;
    pixels.background = backgroundCount > 0 ? backgroundSum / backgroundCount : -1;
    return pixels;
}

// The buttons whose symbols vanished on a dark desktop: the toolbar's, the preset buttons (the
// toolbar's and the inspector's), the target button and the size limit's switch.
QList<QAbstractButton*> symbolButtons(MainWindow& window) {
    QList<QAbstractButton*> buttons;
    for (const char* title :
         {"Aggiungi file", "Dalle Foto", "Preset", "Opzioni", "Stai sotto un peso massimo"})
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (button->text() == Lingua::translate(title))
                buttons << button;
    buttons << window.findChild<TargetMenu*>();
    return buttons;
}

} // namespace

class DarkPaletteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The icon folders a desktop's platform theme gives Qt (the offscreen one gives none).
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() +
                                   QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                             QStringLiteral("icons"),
                                                             QStandardPaths::LocateDirectory));
        setUpIconTheme();
    }
    void cleanup() { QApplication::setPalette(lightDesktopPalette()); }

    void symbolsTakeThePalettesTextColour_data() {
        QTest::addColumn<QString>("symbol");
        // Toolbar, preset and options symbols, format and destination symbols, and one that
        // only the drawing provides.
        for (const char* symbol : {"plus", "photo.on.rectangle", "wand.and.stars", "sidebar.right",
                                   "doc.richtext", "envelope", "scalemass"})
            QTest::newRow(symbol) << QString::fromLatin1(symbol);
    }
    void symbolsTakeThePalettesTextColour() {
        QFETCH(QString, symbol);
        const QByteArray name = symbol.toUtf8();
        const QIcon icon = symbolIcon(std::string_view(name.constData(), std::size_t(name.size())));

        QApplication::setPalette(darkDesktopPalette());
        QVERIFY2(meanLightness(icon.pixmap(22, 22).toImage()) > 0.8, "dark on a dark palette");
        QApplication::setPalette(lightDesktopPalette());
        QVERIFY2(meanLightness(icon.pixmap(22, 22).toImage()) < 0.3, "light on a light palette");
        // Disabled, it takes the disabled text colour; selected, the highlighted text colour.
        QApplication::setPalette(darkDesktopPalette());
        const double disabled =
            meanLightness(icon.pixmap(QSize(22, 22), QIcon::Disabled).toImage());
        QVERIFY(disabled > 0.35 && disabled < 0.65);
        QVERIFY(meanLightness(icon.pixmap(QSize(22, 22), QIcon::Selected).toImage()) > 0.8);
    }

    // The theme's own symbolic form is used where it exists (not only the drawing).
    void themeSymbolsAreUsed() {
        if (!QIcon::hasThemeIcon(QStringLiteral("list-add-symbolic")))
            QSKIP("no icon theme with symbolic icons installed");
        QCOMPARE(symbolIcon("plus").name(), QStringLiteral("list-add-symbolic"));
    }

    void buttonsShowLightSymbolsOnADarkPalette() {
        QApplication::setPalette(darkDesktopPalette());
        UiTestModel t;
        MainWindow window(t.model);
        window.setFirstRunSheetsEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QAbstractButton*> buttons = symbolButtons(window);
        QCOMPARE(buttons.size(), 7);
        for (QAbstractButton* button : buttons) {
            QVERIFY(button != nullptr);
            const SymbolPixels pixels = symbolPixels(button);
            const QByteArray what = button->text().toUtf8();
            QVERIFY2(pixels.count > 10, what.constData());
            QVERIFY2(pixels.background < 0.35, what.constData());
            QVERIFY2(pixels.symbol > pixels.background + 0.3, what.constData());
        }
    }

    // Made on a light palette, then the desktop turns dark: the symbols follow.
    void buttonsFollowAChangeOfPalette() {
        QApplication::setPalette(lightDesktopPalette());
        UiTestModel t;
        MainWindow window(t.model);
        window.setFirstRunSheetsEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QAbstractButton* button : symbolButtons(window)) {
            const SymbolPixels pixels = symbolPixels(button);
            QVERIFY2(pixels.symbol < pixels.background - 0.3, qPrintable(button->text()));
        }
        QApplication::setPalette(darkDesktopPalette());
        QApplication::processEvents();
        for (QAbstractButton* button : symbolButtons(window)) {
            const SymbolPixels pixels = symbolPixels(button);
            QVERIFY2(pixels.background < 0.35, qPrintable(button->text()));
            QVERIFY2(pixels.symbol > pixels.background + 0.3, qPrintable(button->text()));
        }
    }
};

QTEST_MAIN(DarkPaletteTest)
#include "dark_palette_test.moc"
