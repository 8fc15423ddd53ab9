// Brand pieces: the version text and its fallbacks, the About credits with and without a
// mail link, the wordmark's accessible name, and symbols that are never blank.
#include "model/destination.h"
#include "model/output_format.h"
#include "model/preset.h"
#include "ui/shell_test_support.h"
#include "ui/widgets/brand.h"
#include "ui/widgets/symbols.h"

#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Renders the icon at 32 by 32 and returns true at the first pixel with any alpha above zero. A
// null icon yields an empty image, so the loops never run and the result is false.
bool hasInk(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// settings_ is a member so the temporary store set up in initTestCase lives until the test object
// is destroyed.
class BrandTest : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;

private slots:
    // Runs once before the other slots and forces Italian, which is why the credit texts checked
    // below are Italian.
    void initTestCase() { startShellTest(QStringLiteral("it"), settings_); }

    void versionText_data() {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QString>>("build");
        QTest::addColumn<QString>("text");
        // Rows trace the fallbacks: both parts give "version (build)"; no version falls back to
        // "1.0" and no build to "1". So "2.3" with no build gives "2.3 (1)".
        QTest::newRow("both") << std::optional<QString>("0.1.0") << std::optional<QString>("7")
                              << "0.1.0 (7)";
        QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>()
                                 << "1.0 (1)";
        QTest::newRow("no build") << std::optional<QString>("2.3") << std::optional<QString>()
                                  << "2.3 (1)";
    }
    void versionText() {
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QString>, build);
        QFETCH(QString, text);
        QCOMPARE(versionWithBuild(version, build), text);
    }

    void theBuildsVersion() {
        // Accepts two or three dot-separated numbers, a space, then a non-blank build in
        // parentheses, e.g. "0.1.0 (7)".
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d+\.\d+(\.\d+)? \(\S+\)$)"))
                    .match(appVersionWithBuild())
                    .hasMatch());
        // Ties the combined text to appVersion(), so the version part cannot come from a different
        // source.
        QVERIFY(appVersionWithBuild().startsWith(appVersion() + QStringLiteral(" (")));
    }

    void creditsLinkTheAddressWhenTheyCan() {
        const QString linked = aboutCredits(QStringLiteral("help@vrix.example"));
        QVERIFY(linked.contains(QStringLiteral("Sviluppato da Vrix")));
        QVERIFY(linked.contains(
            QStringLiteral("<a href=\"mailto:help@vrix.example\">help@vrix.example</a>")));
        QVERIFY(linked.contains(
            QStringLiteral("Tutto avviene sul tuo computer: nessun file viene caricato online.")));

        // A text holding angle brackets gets no link, and its markup characters come back as HTML
        // entities.
        const QString plain = aboutCredits(QStringLiteral("scrivi a <noi>"));
        QVERIFY(!plain.contains(QStringLiteral("<a ")));
        QVERIFY(plain.contains(QStringLiteral("scrivi a &lt;noi&gt;")));
    }

    void oneAboutPanel() {
        QWidget* first = showAboutPanel(nullptr);
        QWidget* second = showAboutPanel(nullptr);
        // A second call hands back the same widget rather than building another panel.
        QCOMPARE(first, second);
        QVERIFY(first->isVisible());
        // Closed here because the panel is still visible after the comparison.
        first->close();
    }

    void wordmarkAndLockup() {
        BrandWordmark wordmark(40);
        QCOMPARE(wordmark.accessibleName(), QStringLiteral("Vrix Converter"));
        // The height hint must exceed the requested 40 by at least 16, and the lockup's width hint
        // must exceed its 80 by more than 20.
        QVERIFY(wordmark.sizeHint().height() >= 40 + 16);
        BrandLockup lockup(80);
        lockup.adjustSize();
        QVERIFY(lockup.sizeHint().width() > 80 + 20);
        QVERIFY(!applicationIcon().isNull());
    }

    void everySymbolTheModelNamesHasAnIcon() {
        setUpIconTheme();
        QStringList names{"star",
                          "plus",
                          "photo.on.rectangle",
                          "wand.and.stars",
                          "sidebar.right",
                          "gearshape",
                          "folder",
                          "info.circle",
                          "checkmark.circle.fill",
                          "xmark.octagon.fill",
                          "exclamationmark.triangle.fill",
                          "forward.fill",
                          "magnifyingglass.circle.fill",
                          "arrow.right",
                          "scalemass",
                          "tortoise",
                          "sparkles",
                          "folder.badge.gearshape",
                          "minus.circle",
                          "folder.fill"};
        // Besides the fixed names, every format, destination and built-in preset adds its own
        // symbol. The views are converted using their size, not a terminator.
        for (OutputFormat format : allCases<OutputFormat>())
            names << QString::fromUtf8(symbol(format).data(), qsizetype(symbol(format).size()));
        for (Destination destination : allCases<Destination>())
            names << QString::fromUtf8(symbol(destination).data(),
                                       qsizetype(symbol(destination).size()));
        for (const Preset& preset : Preset::builtIn())
            names << QString::fromStdString(preset.symbol);
        for (const QString& name : names) {
            // A misspelt name has no theme names; the weight is drawn on purpose.
            if (name != QLatin1String("scalemass"))
                QVERIFY2(!themeNamesForSymbol(name.toStdString()).isEmpty(), qPrintable(name));
            // Each name, including the exempted one, must still draw something.
            QVERIFY2(hasInk(symbolIcon(name.toStdString())), qPrintable(name));
        }
    }

    void tintedKeepsTheShapeInOneColour() {
        const QImage image = tintedSymbolIcon("star", Qt::white).pixmap(QSize(32, 32)).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    ++inked;
                    QCOMPARE(QColor(image.pixel(x, y)), QColor(Qt::white));
                }
        QVERIFY(inked > 0);
    }

    void drawnWhenNoThemeHasIt() {
        // An unknown name still draws, both through the drawn fallback and through symbolIcon.
        QVERIFY(hasInk(drawnSymbolIcon("checkmark")));
        QVERIFY(hasInk(drawnSymbolIcon("no.such.symbol")));
        QVERIFY(hasInk(symbolIcon("no.such.symbol")));
    }

    void folderWelcomeSymbolIsAFolder() {
        // The folder welcome's symbol draws the theme's folder (Adwaita's "folder-templates"
        // is a page).
        const QSize size(32, 32);
        // Compares rendered images, not icon objects, so two icons built separately match when
        // their pixels are equal.
        QCOMPARE(symbolIcon("folder.badge.gearshape").pixmap(size).toImage(),
                 symbolIcon("folder").pixmap(size).toImage());
    }
};

QTEST_MAIN(BrandTest)
#include "brand_test.moc"
