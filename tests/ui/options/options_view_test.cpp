// The options inspector: which sections and rows each format, destination and list shows, each
// control changing exactly its field (and the stored settings), and the controls following
// changes made elsewhere.
#include "localization/lingua.h"
#include "ui/options/options_view.h"
#include "ui/options/shrinking_picker.h"
#include "ui/options/size_limit_section.h"
#include "ui/ui_test_model.h"
#include "ui/widgets/grouped_form.h"
#include "ui/widgets/user_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Turns an Italian source string into the text the user sees, so lookups match whatever the
// current translation is.
QString shownText(const char* italian) {
    return Lingua::translate(italian);
}

// The section with this (Italian) header, or null.
QWidget* section(QWidget* root, const char* header) {
    // Sections are found by their translated header, which is also the name the lookup matches.
    return findNamed<QWidget>(root, shownText(header));
}

bool sectionShown(QWidget* root, const char* header) {
    // A section counts as shown only if it exists and is visible within root, so a section that
    // was built but is hidden reads as not shown.
    QWidget* found = section(root, header);
    return found && shownWithin(found, root);
}

bool rowShown(QWidget* root, const char* title) {
    // Rows are looked up by their translated title, so a missing row and a hidden row both give
    // false.
    QWidget* control = findNamed<QWidget>(root, shownText(title));
    return control && shownWithin(control, root);
}

bool labelShown(QWidget* root, const QString& text) {
    // Scans every label under root for an exact text match; a match that is built but hidden does
    // not count.
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && shownWithin(label, root))
            return true;
    return false;
}

// Fusion with a vertical scroll bar as wide as asked, drawn beside the content or over it (the
// transient bars some desktops draw).
class ScrollBarStyle : public QProxyStyle {
public:
    // The proxy wraps a fresh Fusion style, so every metric and hint not overridden below comes
    // from Fusion.
    ScrollBarStyle(int extent, bool overlay)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), extent_(extent),
          overlay_(overlay) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Only the vertical bar's thickness changes; every other metric is passed on to Fusion.
        return metric == PM_ScrollBarExtent ? extent_
                                            : QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // The transient hint decides whether the bar is drawn over the content (overlay true) or
        // beside it (overlay false).
        return hint == SH_ScrollBar_Transient ? int(overlay_)
                                              : QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    int extent_;
    bool overlay_;
};

// The seven headers every row of sectionsFollowFormatAndList checks, both ways: a header listed in
// 'shown' must be visible and any other one must be hidden.
const char* const allSections[] = {"Peso",  "Immagine",    "Da PDF a immagine", "Pagina",
                                   "Video", "Salvataggio", "Al termine"};

} // namespace

class OptionsViewTest : public QObject {
    Q_OBJECT
private slots:
    void sectionsFollowFormatAndList_data();
    void sectionsFollowFormatAndList();
    void imageRowsFollowFormatAndOptions();
    void pageRowsFollowTheKindsInTheList();
    void textFormatShowsTheNote();
    void controlChangesExactlyItsFieldAndTheStore_data();
    void controlChangesExactlyItsFieldAndTheStore();
    void controlsFollowPresetsAndDestinations();
    void destinationHeaderAndTheWayBack();
    void qualityAndScaleTexts();
    void unlistedResolutionSelectsNoRow();
    void customFolderRow();
    void modelChangeDoesNotWriteBack();
    void everyControlHasAnAccessibleName();
    void groupsStayClearOfTheScrollBar_data();
    void groupsStayClearOfTheScrollBar();
};

void OptionsViewTest::sectionsFollowFormatAndList_data() {
    // Each row sets a format and a file list and names the sections that must be visible; the
    // saving and finishing sections appear in every row.
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("shown");
    const QStringList always{"Salvataggio", "Al termine"};
    // With an empty list the PDF-to-image section still shows for PNG, while a list of images only
    // hides it.
    QTest::newRow("png, empty list")
        << int(OutputFormat::png) << QStringList{}
        << (QStringList{"Peso", "Immagine", "Da PDF a immagine"} + always);
    QTest::newRow("jpeg, only images") << int(OutputFormat::jpeg) << QStringList{"a.jpg", "b.png"}
                                       << (QStringList{"Peso", "Immagine"} + always);
    QTest::newRow("jpeg, images and a PDF")
        << int(OutputFormat::jpeg) << QStringList{"a.jpg", "c.pdf"}
        << (QStringList{"Peso", "Immagine", "Da PDF a immagine"} + always);
    // Documents alone give the page section and no image section; one image in the list brings the
    // image section back.
    QTest::newRow("pdf, only documents") << int(OutputFormat::pdf) << QStringList{"a.txt", "b.md"}
                                         << (QStringList{"Peso", "Pagina"} + always);
    QTest::newRow("pdf, only images") << int(OutputFormat::pdf) << QStringList{"a.jpg"}
                                      << (QStringList{"Peso", "Immagine", "Pagina"} + always);
    QTest::newRow("txt") << int(OutputFormat::txt) << QStringList{} << always;
    QTest::newRow("mp4") << int(OutputFormat::mp4) << QStringList{}
                         << (QStringList{"Video"} + always);
}

void OptionsViewTest::sectionsFollowFormatAndList() {
    QFETCH(int, format);
    QFETCH(QStringList, files);
    QFETCH(QStringList, shown);
    UiTestModel t;
    // Files are added only when the row names some, so the empty-list rows test a model with no
    // files.
    if (!files.isEmpty())
        t.addFiles(files);
    t.model.selectFormat(OutputFormat(format));
    OptionsView inspector(t.model);
    // Every header is compared, so a section that shows when it should not fails just as one that
    // is missing.
    for (const char* header : allSections)
        QCOMPARE(sectionShown(&inspector, header), shown.contains(QString::fromUtf8(header)));
}

void OptionsViewTest::imageRowsFollowFormatAndOptions() {
    UiTestModel t;
    t.model.selectFormat(OutputFormat::png);
    OptionsView inspector(t.model);
    // PNG starts with no quality row and no resize rows; the background row appears only once
    // grayscale is on.
    QVERIFY(!rowShown(&inspector, "Qualità"));
    QVERIFY(rowShown(&inspector, "Metadati (EXIF)"));
    QVERIFY(!rowShown(&inspector, "Sfondo delle trasparenze"));
    QVERIFY(!rowShown(&inspector, "Lato lungo") && !rowShown(&inspector, "Scala"));

    // Turning grayscale on for PNG is what makes the transparency background row appear.
    findNamed<QCheckBox>(&inspector, shownText("Bianco e nero"))->click();
    QVERIFY(rowShown(&inspector, "Sfondo delle trasparenze"));

    t.model.selectFormat(OutputFormat::jpeg);
    QVERIFY(rowShown(&inspector, "Qualità"));
    // This second click turns grayscale off again, so the row that stays visible is there because
    // of the format alone.
    findNamed<QCheckBox>(&inspector, shownText("Bianco e nero"))->click();
    QVERIFY(rowShown(&inspector, "Sfondo delle trasparenze")); // JPEG needs an opaque background

    auto* resize = findNamed<QComboBox>(&inspector, shownText("Dimensioni"));
    // Items are picked by their data, not their position; each resize mode shows only its own row,
    // longest side or scale.
    resize->setCurrentIndex(resize->findData(int(ResizeMode::longestSide)));
    QVERIFY(rowShown(&inspector, "Lato lungo") && !rowShown(&inspector, "Scala"));
    resize->setCurrentIndex(resize->findData(int(ResizeMode::percentage)));
    QVERIFY(!rowShown(&inspector, "Lato lungo") && rowShown(&inspector, "Scala"));

    // A PDF of images: the image section without the quality and metadata rows.
    t.model.selectFormat(OutputFormat::pdf);
    QVERIFY(sectionShown(&inspector, "Immagine"));
    QVERIFY(!rowShown(&inspector, "Qualità") && !rowShown(&inspector, "Metadati (EXIF)"));
    // The merged PDF name row is absent for a plain PDF and appears only for the merged format.
    QVERIFY(!rowShown(&inspector, "Nome del PDF unito"));
    t.model.selectFormat(OutputFormat::pdfMerged);
    QVERIFY(rowShown(&inspector, "Nome del PDF unito"));
}

void OptionsViewTest::pageRowsFollowTheKindsInTheList() {
    UiTestModel t;
    t.model.selectFormat(OutputFormat::pdf);
    OptionsView inspector(t.model);
    // These three rows apply to text documents; with an empty list they show alongside the image
    // page row.
    const char* fontRows[] = {"Carattere", "Dimensione testo", "Numeri di pagina"};
    for (const char* row : fontRows)
        QVERIFY(rowShown(&inspector, row));
    QVERIFY(rowShown(&inspector, "Immagini"));

    // A text file alone hides the image page row and the whole image section, while the font rows
    // stay.
    t.addFiles({"notes.txt"});
    for (const char* row : fontRows)
        QVERIFY(rowShown(&inspector, row));
    QVERIFY(!rowShown(&inspector, "Immagini"));
    QVERIFY(!sectionShown(&inspector, "Immagine"));

    // Clearing the list brings back the image rows, as with a list that never had files.
    t.model.clearList();
    QVERIFY(rowShown(&inspector, "Immagini"));
    QVERIFY(sectionShown(&inspector, "Immagine"));

    // An image alone hides the font rows, since the list has no text to lay out.
    t.addFiles({"photo.jpg"});
    for (const char* row : fontRows)
        QVERIFY(!rowShown(&inspector, row));
    QVERIFY(rowShown(&inspector, "Immagini"));
}

void OptionsViewTest::textFormatShowsTheNote() {
    UiTestModel t;
    OptionsView inspector(t.model);
    const QString note = shownText("Le immagini dentro i documenti non vengono incluse.");
    // The fresh model's format does not show the note; only the text format does, and leaving it
    // for video hides the note again.
    QVERIFY(!labelShown(&inspector, note));
    t.model.selectFormat(OutputFormat::txt);
    QVERIFY(labelShown(&inspector, note));
    t.model.selectFormat(OutputFormat::mp4);
    QVERIFY(!labelShown(&inspector, note));
}

using Edit = std::function<void(ConversionSettings&)>;
using Operate = std::function<void(QWidget*)>;
// Registering both function types lets QTest data columns carry them, so each row can bring its
// own action and expected edit.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Operate)

void OptionsViewTest::controlChangesExactlyItsFieldAndTheStore_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("control");
    QTest::addColumn<Operate>("operate");
    QTest::addColumn<Edit>("edit");

    // Selects by item data rather than by index, so the rows stay valid if the combo's items are
    // reordered.
    auto pick = [](int value) {
        return Operate([value](QWidget* w) {
            auto* box = qobject_cast<QComboBox*>(w);
            box->setCurrentIndex(box->findData(value));
        });
    };
    // Clicking toggles a button, so each row using it expects the field's default flipped.
    auto click = Operate([](QWidget* w) { qobject_cast<QAbstractButton*>(w)->click(); });
    // Selecting all first makes the typed text replace the field's contents instead of adding to
    // them.
    auto type = [](const QString& text) {
        return Operate([text](QWidget* w) {
            auto* field = qobject_cast<QLineEdit*>(w);
            field->selectAll();
            QTest::keyClicks(field, text);
        });
    };
    const int jpeg = int(OutputFormat::jpeg);
    const int pdf = int(OutputFormat::pdf);

    // The slider moves in steps of 0.05: position 10 gives 10 × 0.05 = 0.5.
    QTest::newRow("quality") << jpeg << shownText("Qualità")
                             << Operate([](QWidget* w) { qobject_cast<QSlider*>(w)->setValue(10); })
                             << Edit([](auto& s) { s.image.quality = 0.5; });
    QTest::newRow("resize") << jpeg << shownText("Dimensioni") << pick(int(ResizeMode::percentage))
                            << Edit([](auto& s) { s.image.resizeMode = ResizeMode::percentage; });
    QTest::newRow("grayscale") << jpeg << shownText("Bianco e nero") << click
                               << Edit([](auto& s) { s.image.grayscale = true; });
    QTest::newRow("background") << jpeg << shownText("Sfondo delle trasparenze")
                                << pick(int(BackgroundColor::black)) << Edit([](auto& s) {
                                       s.image.background = BackgroundColor::black;
                                   });
    QTest::newRow("metadata") << jpeg << shownText("Metadati (EXIF)")
                              << pick(int(MetadataMode::removeLocation)) << Edit([](auto& s) {
                                     s.image.metadata = MetadataMode::removeLocation;
                                 });
    // The resolution combo holds the DPI itself as item data, so 300 is both the value picked and
    // the value stored.
    QTest::newRow("dpi") << jpeg << shownText("Risoluzione") << pick(300)
                         << Edit([](auto& s) { s.image.pdfDPI = 300; });
    QTest::newRow("paper") << pdf << shownText("Formato carta") << pick(int(Paper::letter))
                           << Edit([](auto& s) { s.document.paper = Paper::letter; });
    // A single click on the landscape control is expected to switch the orientation field to
    // landscape.
    QTest::newRow("orientation") << pdf << shownText("Orizzontale") << click << Edit([](auto& s) {
        s.document.orientation = PageOrientation::landscape;
    });
    QTest::newRow("margins") << pdf << shownText("Margini") << pick(int(MarginSize::wide))
                             << Edit([](auto& s) { s.document.margins = MarginSize::wide; });
    QTest::newRow("font") << pdf << shownText("Carattere") << pick(int(FontChoice::monospaced))
                          << Edit([](auto& s) { s.document.font = FontChoice::monospaced; });
    // One step up must land on exactly 13.0, so the default size plus one step is 13.
    QTest::newRow("font size") << pdf << shownText("Dimensione testo")
                               << Operate([](QWidget* w) { qobject_cast<QSpinBox*>(w)->stepUp(); })
                               << Edit([](auto& s) { s.document.fontSize = 13.0; });
    QTest::newRow("page numbers") << pdf << shownText("Numeri di pagina") << click
                                  << Edit([](auto& s) { s.document.pageNumbers = true; });
    QTest::newRow("image page") << pdf << shownText("Immagini")
                                << pick(int(ImagePageMode::fullPage)) << Edit([](auto& s) {
                                       s.document.imagePage = ImagePageMode::fullPage;
                                   });
    QTest::newRow("output destination")
        << pdf << shownText("Destinazione") << pick(int(DestinationMode::subfolder))
        << Edit([](auto& s) { s.output.destination = DestinationMode::subfolder; });
    QTest::newRow("suffix") << pdf << shownText("Aggiungi al nome") << type(QStringLiteral("-web"))
                            << Edit([](auto& s) { s.output.suffix = "-web"; });
    QTest::newRow("conflict") << pdf << shownText("Se il file esiste già")
                              << pick(int(ConflictPolicy::skip))
                              << Edit([](auto& s) { s.output.conflict = ConflictPolicy::skip; });
    QTest::newRow("reveal") << pdf << shownText("Mostra i file nella cartella") << click
                            << Edit([](auto& s) { s.behavior.revealInFinder = true; });
    // The click turns sound off, so this row expects sound to start on.
    QTest::newRow("sound") << pdf << shownText("Riproduci un suono") << click
                           << Edit([](auto& s) { s.behavior.playSound = false; });
    // Turning the size limit on is expected to set a limit of 1024 KB.
    QTest::newRow("size limit") << pdf << shownText("Stai sotto un peso massimo") << click
                                << Edit([](auto& s) { s.image.maxKB = 1024; });
}

void OptionsViewTest::controlChangesExactlyItsFieldAndTheStore() {
    QFETCH(int, format);
    QFETCH(QString, control);
    QFETCH(Operate, operate);
    QFETCH(Edit, edit);
    UiTestModel t;
    t.model.selectFormat(OutputFormat(format));
    OptionsView inspector(t.model);
    // Expected starts as the whole current settings with one field edited, so the equality below
    // also proves that no other field moved.
    ConversionSettings expected = t.model.settings();
    edit(expected);

    QWidget* widget = findNamed<QWidget>(&inspector, control);
    QVERIFY2(widget, qPrintable(control));
    // The control must be visible for the chosen format, not just built.
    QVERIFY(shownWithin(widget, &inspector));
    operate(widget);
    // The model and the stored settings are checked separately, so a change that reaches the model
    // but is never saved still fails.
    QVERIFY(t.model.settings() == expected);
    QVERIFY(t.storedSettings() == expected);
}

void OptionsViewTest::controlsFollowPresetsAndDestinations() {
    UiTestModel t;
    OptionsView inspector(t.model);
    // A preset that sets JPEG and some image options.
    Preset preset;
    preset.id = "test";
    preset.name = "Prova";
    preset.format = OutputFormat::jpeg;
    preset.image.quality = 0.6;
    preset.image.resizeMode = ResizeMode::longestSide;
    preset.image.maxSide = 1600;
    preset.image.metadata = MetadataMode::removeAll;
    preset.image.maxKB = 300;
    // Applying the preset to a view that already exists tests that the controls follow the model
    // rather than only reading it at construction.
    t.model.applyPreset(preset);

    // 0.6 at 0.05 per step gives slider position 12.
    QCOMPARE(findNamed<QSlider>(&inspector, shownText("Qualità"))->value(), 12);
    auto* resize = findNamed<QComboBox>(&inspector, shownText("Dimensioni"));
    QCOMPARE(resize->currentData().toInt(), int(ResizeMode::longestSide));
    auto* side = findNamed<QLineEdit>(&inspector, shownText("Lato lungo"));
    // The side is read back through the current locale, since the field may show group separators.
    QCOMPARE(QLocale().toInt(side->text()), 1600);
    QCOMPARE(findNamed<QComboBox>(&inspector, shownText("Metadati (EXIF)"))->currentData().toInt(),
             int(MetadataMode::removeAll));
    QVERIFY(findNamed<QCheckBox>(&inspector, shownText("Stai sotto un peso massimo"))->isChecked());
    // A 300 KB limit must select the entry whose text is exactly the translated "300 KB".
    QCOMPARE(findNamed<QComboBox>(&inspector, shownText("Ogni file sotto"))->currentText(),
             shownText("300 KB"));

    // A destination reshapes the form: email chooses JPEG with a limit for images.
    t.model.applyDestination(Destination::email);
    QVERIFY(sectionShown(&inspector, "Peso"));
    // These compare against whatever the destination set, so the test holds whatever limit and
    // metadata mode email picks.
    QCOMPARE(findNamed<QCheckBox>(&inspector, shownText("Stai sotto un peso massimo"))->isChecked(),
             t.model.settings().image.maxKB > 0);
    QCOMPARE(findNamed<QComboBox>(&inspector, shownText("Metadati (EXIF)"))->currentData().toInt(),
             int(t.model.settings().image.metadata));
}

void OptionsViewTest::destinationHeaderAndTheWayBack() {
    UiTestModel t;
    OptionsView inspector(t.model);
    auto* back = findNamed<QToolButton>(&inspector, shownText("Scegli un formato invece"));
    // With no destination the way back is built but hidden; the header shows the PDF format's
    // title, which is the fresh model's format.
    QVERIFY(back && !shownWithin(back, &inspector));
    QVERIFY(labelShown(&inspector, Lingua::translate(title(OutputFormat::pdf))));
    QVERIFY(findNamed<QToolButton>(&inspector, Lingua::translate("Preset")));

    t.model.applyDestination(Destination::email);
    QVERIFY(labelShown(&inspector, Lingua::translate(title(Destination::email))));
    QVERIFY(labelShown(&inspector, Lingua::translate(detail(Destination::email))));
    // Applying a destination puts its title and detail in the header and reveals the way back.
    QVERIFY(shownWithin(back, &inspector));
    QVERIFY(sectionShown(&inspector, "Peso"));

    const ConversionSettings fromDestination = t.model.settings();
    // Going back clears the destination but keeps the settings it produced, and removes the stored
    // destination key as well.
    back->click();
    QVERIFY(!t.model.destination());
    QVERIFY(t.model.settings() == fromDestination);
    QVERIFY(!t.store.contains(AppModel::destinationKey));
    // The header falls back to the title of the format the destination left behind.
    QVERIFY(labelShown(&inspector, Lingua::translate(title(fromDestination.format))));
    QVERIFY(!shownWithin(back, &inspector));
}

void OptionsViewTest::qualityAndScaleTexts() {
    UiTestModel t;
    t.model.selectFormat(OutputFormat::jpeg);
    OptionsView inspector(t.model);
    // The default JPEG quality is shown as 85%.
    QVERIFY(labelShown(&inspector, shownText("85%")));

    ConversionSettings s = t.model.settings();
    s.image.resizeMode = ResizeMode::percentage;
    t.model.setSettings(s);
    auto* scale = findNamed<QSlider>(&inspector, shownText("Scala"));
    // The scale slider steps by 5 percent: position 7 gives 7 × 5 = 35.
    scale->setValue(7); // 35 %
    QCOMPARE(t.model.settings().image.percentage, 35);
    QVERIFY(labelShown(&inspector, shownText("35%")));

    // Typing a side stores it; text that is no number leaves the stored value alone.
    s = t.model.settings();
    s.image.resizeMode = ResizeMode::longestSide;
    t.model.setSettings(s);
    auto* side = findNamed<QLineEdit>(&inspector, shownText("Lato lungo"));
    side->selectAll();
    QTest::keyClicks(side, QStringLiteral("1200"));
    QCOMPARE(t.model.settings().image.maxSide, 1200);
    // Adding "x" makes the text "1200x", which is not a number, so the stored side stays 1200.
    QTest::keyClicks(side, QStringLiteral("x"));
    QCOMPARE(t.model.settings().image.maxSide, 1200);
}

void OptionsViewTest::unlistedResolutionSelectsNoRow() {
    UiTestModel t;
    ConversionSettings s = t.model.settings();
    s.format = OutputFormat::png;
    s.image.pdfDPI = 200;
    t.model.setSettings(s);
    OptionsView inspector(t.model);
    auto* dpi = findNamed<QComboBox>(&inspector, shownText("Risoluzione"));
    // The list offers three resolutions and 200 is none of them, so no item is selected.
    QCOMPARE(dpi->count(), 3);
    QCOMPARE(dpi->currentIndex(), -1);
    // Showing no selection must not overwrite the model's value with one of the listed ones.
    QCOMPARE(t.model.settings().image.pdfDPI, 200);
}

void OptionsViewTest::customFolderRow() {
    UiTestModel t;
    OptionsView inspector(t.model);
    auto* mode = findNamed<QComboBox>(&inspector, shownText("Destinazione"));
    mode->setCurrentIndex(mode->findData(int(DestinationMode::custom)));
    // "Nessuna" is the text shown while no custom folder is chosen.
    QVERIFY(labelShown(&inspector, shownText("Nessuna")));

    const QString folder = t.dir.filePath(QStringLiteral("Uscite di prova"));
    QVERIFY(QDir().mkpath(folder));
    // The test model's panel answers the folder chooser with this folder, so clicking the button
    // needs no user.
    t.panel.answer = {folder};
    findNamed<QPushButton>(&inspector, shownText("Scegli…"))->click();
    // The chosen path is stored whole, as a standard string.
    QCOMPARE(t.model.settings().output.customFolderPath, std::optional(folder.toStdString()));
    QVERIFY(!labelShown(&inspector, shownText("Nessuna")));
    QLabel* name = nullptr;
    for (QLabel* label : inspector.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Uscite di prova"))
            name = label;
    QVERIFY(name);
    QVERIFY(shownWithin(name, &inspector));
    QCOMPARE(name->toolTip(), literalToolTip(folder));
}

void OptionsViewTest::modelChangeDoesNotWriteBack() {
    UiTestModel t;
    t.model.selectFormat(OutputFormat::jpeg);
    OptionsView inspector(t.model);
    // The spy counts every settingsChanged emission, so one emission means updating the controls
    // did not send a change back.
    QSignalSpy changes(&t.model, &AppModel::settingsChanged);
    ConversionSettings s = t.model.settings();
    // 0.42 lies between the 0.05 steps, so any write back from the slider would change it.
    s.image.quality = 0.42; // between slider steps: shown, never rounded back into the model
    s.image.resizeMode = ResizeMode::percentage;
    s.image.percentage = 37;
    // 12.5 is likewise a size the spin box might round if it wrote back.
    s.document.fontSize = 12.5;
    s.output.suffix = "-x";
    t.model.setSettings(s);
    QCOMPARE(changes.count(), 1);
    // The model must hold the exact values set, even though the controls cannot all show them
    // exactly.
    QVERIFY(t.model.settings() == s);
    QVERIFY(labelShown(&inspector, shownText("42%")));
    QVERIFY(labelShown(&inspector, shownText("37%")));
    QCOMPARE(findNamed<QLineEdit>(&inspector, shownText("Aggiungi al nome"))->text(),
             QStringLiteral("-x"));
}

void OptionsViewTest::everyControlHasAnAccessibleName() {
    UiTestModel t;
    // A destination is applied first, so its header and the size limit section are among the
    // controls checked.
    t.model.applyDestination(Destination::email);
    OptionsView inspector(t.model);
    // The list of unnamed controls must be empty; any entry names the control that lacks an
    // accessible name.
    QCOMPARE(unnamedControls(&inspector), QStringList());
}

void OptionsViewTest::groupsStayClearOfTheScrollBar_data() {
    // Rows vary the bar's width, whether it is drawn over the content, and the application font's
    // point size.
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("a bar beside the form") << 14 << false << 9;
    QTest::newRow("a wide bar") << 30 << false << 9;
    QTest::newRow("larger text") << 14 << false << 11;
    QTest::newRow("a bar over the form") << 20 << true << 9;
    QTest::newRow("a bar over the form, larger text") << 20 << true << 11;
}

// At the column's narrowest, with a scroll bar of any width, beside the form or over it, and
// with a desktop font larger than Fusion's, no group reaches under the bar, no picker reaches
// past its group and every wrapped title shows all its lines.
void OptionsViewTest::groupsStayClearOfTheScrollBar() {
    QFETCH(int, barWidth);
    QFETCH(bool, overlay);
    QFETCH(int, pointSize);
    const QFont font = QApplication::font();
    // The guard restores the font and Fusion even when a failed check returns early, so later
    // tests are not run with this style.
    const auto restore = qScopeGuard([font] {
        QApplication::setFont(font);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    });
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new ScrollBarStyle(barWidth, overlay));
    QFont larger = font;
    larger.setPointSize(pointSize);
    QApplication::setFont(larger);

    UiTestModel t;
    ConversionSettings s = t.model.settings();
    s.format = OutputFormat::jpeg;
    // These settings show as many rows as possible: grayscale adds the background row, the custom
    // folder adds a long folder name, and the 3072 KB limit turns the size limit on.
    s.image.grayscale = true;
    s.image.metadata = MetadataMode::removeLocation;
    s.output.destination = DestinationMode::custom;
    s.output.customFolderPath = "/home/anna/Documenti/Consegne del mese di novembre";
    t.model.setSettings(s);
    t.model.setMaxKB(3072);
    OptionsView inspector(t.model);
    // 500 pixels is short enough for the content to overflow, so the vertical bar must appear.
    inspector.resize(290, 500);
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));

    QScrollBar* bar = inspector.findChild<QScrollArea*>()->verticalScrollBar();
    QVERIFY(bar->isVisible());
    const int barLeft = bar->mapTo(&inspector, QPoint(0, 0)).x();
    // The bar must sit at the right edge with the width the style asked for, including when it is
    // drawn over the content.
    QCOMPARE(barLeft, inspector.width() - barWidth);
    // Gives a widget's right edge in the inspector's coordinates, so groups and pickers can be
    // compared to the bar and to one another.
    const auto right = [&](QWidget* w) { return w->mapTo(&inspector, QPoint(w->width(), 0)).x(); };
    int groups = 0;
    for (FormBox* box : inspector.findChildren<FormBox*>()) {
        // Hidden groups take no space, so only visible ones are checked and counted.
        if (!shownWithin(box, &inspector))
            continue;
        ++groups;
        QVERIFY2(right(box) <= barLeft, qPrintable(QStringLiteral("a group ends at %1, the bar "
                                                                  "begins at %2")
                                                       .arg(right(box))
                                                       .arg(barLeft)));
        for (ShrinkingPicker* picker : box->findChildren<ShrinkingPicker*>())
            if (shownWithin(picker, box))
                QVERIFY2(right(picker) <= right(box), qPrintable(picker->accessibleName()));
        // A title that wraps gets the height of all its lines.
        for (QLabel* title : box->findChildren<QLabel*>())
            if (title->wordWrap() && shownWithin(title, box))
                QVERIFY2(title->height() >= title->heightForWidth(title->width()),
                         qPrintable(title->text()));
    }
    // At least six visible groups must be checked, so the loop cannot pass by finding nothing.
    QVERIFY(groups >= 6);
}

QTEST_MAIN(OptionsViewTest)
#include "options_view_test.moc"
