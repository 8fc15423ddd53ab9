// The inspector's video and audio section: shown for media formats, and under a destination
// while the list holds videos or recordings it converts, with the rows of each kind of output,
// each control changing exactly its field (and the store), the trim never reversed, and the
// controls following presets.
#include "localization/lingua.h"
#include "ui/options/media_options_section.h"
#include "ui/options/options_view.h"
#include "ui/ui_test_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Turns an Italian source title into the text the UI shows. Controls and sections are found by
// that shown text, so every lookup goes through the translation.
QString shownText(const char* italian) {
    return Lingua::translate(italian);
}

// Every row title the media section can show, in the order shownRows reports them. The expected
// row lists in the data tables have to keep this same order for QCOMPARE to match.
const char* const mediaRows[] = {
    "Codec",  "Risoluzione", "Rimuovi l'audio", "Larghezza", "Fotogrammi al secondo", "Durata",
    "Inizio", "Fine"};

// findChild returns the first MediaOptionsSection anywhere under the inspector, or null if the
// inspector has none.
MediaOptionsSection* mediaSection(OptionsView& inspector) {
    return inspector.findChild<MediaOptionsSection*>();
}

// The control titled so inside the media section (other sections reuse some titles).
template <typename W = QWidget> W* control(OptionsView& inspector, const char* title) {
    return findNamed<W>(mediaSection(inspector), shownText(title));
}

// Collects the titles whose control exists and is shown within the inspector. A missing control is
// skipped instead of failing, so a missing or extra row shows up as a differing list in the
// comparison.
QStringList shownRows(OptionsView& inspector) {
    QStringList shown;
    for (const char* title : mediaRows) {
        QWidget* widget = control(inspector, title);
        if (widget && shownWithin(widget, &inspector))
            shown << QString::fromUtf8(title);
    }
    return shown;
}

// Searches the whole inspector, not just the media section, for a widget named by the translated
// header. It is used to check the other sections.
QWidget* sectionNamed(OptionsView& inspector, const char* header) {
    return findNamed<QWidget>(&inspector, shownText(header));
}

} // namespace

using Edit = std::function<void(MediaOptions&)>;
using Operate = std::function<void(QWidget*)>;
// Registers the std::function aliases with the meta-type system so QTest data columns can carry
// them.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Operate)

class MediaOptionsSectionTest : public QObject {
    Q_OBJECT
private slots:
    void shownForMediaFormatsWithTheirRows_data();
    void shownForMediaFormatsWithTheirRows();
    void shownUnderADestinationByTheKindsListed_data();
    void shownUnderADestinationByTheKindsListed();
    void aStartLeftFromAnotherFormatIsShownWhereItApplies();
    void sitsBetweenTheHeaderAndSaving();
    void controlChangesExactlyItsFieldAndTheStore_data();
    void controlChangesExactlyItsFieldAndTheStore();
    void anEndBeforeTheStartIsRefusedInTheControl();
    void controlsFollowPresets();
    void modelValuesAreShownNeverWrittenBack();
    void everyControlHasAnAccessibleName();
};

// Builds one row per output format. mp4 and mov expect the video rows, the animated GIF its own
// rows, and any other media format only start and end. A format that is not media expects an empty
// header, which means the section is hidden.
void MediaOptionsSectionTest::shownForMediaFormatsWithTheirRows_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("rows");
    const QStringList video{"Codec", "Risoluzione", "Rimuovi l'audio", "Inizio", "Fine"};
    const QStringList gif{"Larghezza", "Fotogrammi al secondo", "Durata", "Inizio", "Fine"};
    const QStringList audio{"Inizio", "Fine"};
    for (OutputFormat format : allCases<OutputFormat>()) {
        // The row name is built from rawValue's data and size, so it does not depend on a
        // terminating null.
        const QByteArray name(rawValue(format).data(), qsizetype(rawValue(format).size()));
        if (format == OutputFormat::mp4 || format == OutputFormat::mov)
            QTest::newRow(name) << int(format) << QStringLiteral("Video") << video;
        else if (format == OutputFormat::animatedGIF)
            QTest::newRow(name) << int(format) << QStringLiteral("GIF animata") << gif;
        else if (isMedia(format))
            QTest::newRow(name) << int(format) << QStringLiteral("Audio") << audio;
        else
            QTest::newRow(name) << int(format) << QString() << QStringList();
    }
}

void MediaOptionsSectionTest::shownForMediaFormatsWithTheirRows() {
    QFETCH(int, format);
    QFETCH(QString, header);
    QFETCH(QStringList, rows);
    UiTestModel t;
    OptionsView inspector(t.model);
    // Reached from another media format, so rows of the previous kind must go.
    t.model.selectFormat(format == int(OutputFormat::animatedGIF) ? OutputFormat::m4a
                                                                  : OutputFormat::animatedGIF);
    t.model.selectFormat(OutputFormat(format));
    MediaOptionsSection* section = mediaSection(inspector);
    QVERIFY(section);
    // An empty header means the section must be hidden, and the test stops there.
    QCOMPARE(shownWithin(section, &inspector), !header.isEmpty());
    if (header.isEmpty())
        return;
    QCOMPARE(section->accessibleName(), Lingua::translate(header));
    QCOMPARE(section->header()->text(), Lingua::translate(header));
    QCOMPARE(shownRows(inspector), rows);
    // With a media format: the header, this section, saving and the end of the batch.
    for (const char* other : {"Peso", "Immagine", "Da PDF a immagine", "Pagina"}) {
        QWidget* found = sectionNamed(inspector, other);
        QVERIFY(!found || !shownWithin(found, &inspector));
    }
    QVERIFY(shownWithin(sectionNamed(inspector, "Salvataggio"), &inspector));
}

// For each destination, which files are in the list decides whether the section shows and which
// rows it has.
void MediaOptionsSectionTest::shownUnderADestinationByTheKindsListed_data() {
    QTest::addColumn<int>("destination");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("header"); // empty: the section is not shown
    QTest::addColumn<QStringList>("rows");
    const QStringList video{"Codec", "Risoluzione", "Rimuovi l'audio", "Inizio", "Fine"};
    const QStringList audio{"Inizio", "Fine"};
    const int whatsapp = int(Destination::whatsapp);

    // WhatsApp with no files, or with only photos and a document, has nothing for this section to
    // set.
    QTest::newRow("empty list") << whatsapp << QStringList{} << QString() << QStringList{};
    QTest::newRow("photos and a document")
        << whatsapp << QStringList{"a.jpg", "b.pdf"} << QString() << QStringList{};
    QTest::newRow("a video") << whatsapp << QStringList{"a.jpg", "clip.mp4"}
                             << QStringLiteral("Video") << video;
    QTest::newRow("a recording") << int(Destination::instagram) << QStringList{"nota.m4a"}
                                 << QStringLiteral("Audio") << audio;
    // With both videos and recordings the header reads "Video e audio". The rows are the video
    // ones, which already include the start and end.
    QTest::newRow("videos and recordings")
        << int(Destination::email) << QStringList{"clip.mov", "nota.wav"}
        << QStringLiteral("Video e audio") << video;
    // These destinations convert no video or recording: nothing to set for them.
    for (const Destination none : {Destination::print, Destination::portal, Destination::clean}) {
        // The row name comes from rawValue, built from its data and size as in the format table.
        const QByteArray name(rawValue(none).data(), qsizetype(rawValue(none).size()));
        QTest::newRow(name) << int(none) << QStringList{"clip.mp4", "nota.m4a"} << QString()
                            << QStringList{};
    }
}

void MediaOptionsSectionTest::shownUnderADestinationByTheKindsListed() {
    QFETCH(int, destination);
    QFETCH(QStringList, files);
    QFETCH(QString, header);
    QFETCH(QStringList, rows);
    UiTestModel t;
    OptionsView inspector(t.model);
    // The destination is applied before any file is added, so the section has to react to the list
    // changing afterwards.
    t.model.applyDestination(Destination(destination));
    // The list is filled with the inspector open: the section follows it.
    if (!files.isEmpty())
        t.addFiles(files);
    MediaOptionsSection* section = mediaSection(inspector);
    QCOMPARE(shownWithin(section, &inspector), !header.isEmpty());
    if (!header.isEmpty()) {
        QCOMPARE(section->header()->text(), Lingua::translate(header));
        QCOMPARE(shownRows(inspector), rows);
    }
    // Emptied, or back to a plain picture format, the list has nothing for it.
    t.model.clearList();
    QVERIFY(!shownWithin(section, &inspector));
    if (!files.isEmpty())
        t.addFiles(files);
    QCOMPARE(shownWithin(section, &inspector), !header.isEmpty());
    findNamed<QToolButton>(&inspector, shownText("Scegli un formato invece"))->click();
    QVERIFY(!t.model.destination());
    QVERIFY(!shownWithin(section, &inspector));
}

// A start stored for one output applies to every video and audio output: each shows it and
// can change it, the GIF and the destinations too.
void MediaOptionsSectionTest::aStartLeftFromAnotherFormatIsShownWhereItApplies() {
    UiTestModel t;
    OptionsView inspector(t.model);
    t.model.selectFormat(OutputFormat::mp4);
    // The start is set to 30 seconds while the output is mp4.
    control<QDoubleSpinBox>(inspector, "Inizio")->setValue(30);
    QCOMPARE(t.model.settings().media.trimStart, 30.0);

    // On the animated GIF the same 30 is shown. Changing it to 2 reaches both the model and the
    // store, because trimStart is a single field shared by every media output.
    t.model.selectFormat(OutputFormat::animatedGIF);
    auto* start = control<QDoubleSpinBox>(inspector, "Inizio");
    QVERIFY(start && shownWithin(start, &inspector));
    QCOMPARE(start->value(), 30.0);
    start->setValue(2);
    QCOMPARE(t.model.settings().media.trimStart, 2.0);
    QCOMPARE(t.storedSettings()->media.trimStart, 2.0);

    // The start is put back to 30, and a video plus the WhatsApp destination still show it.
    start->setValue(30);
    t.addFiles({"clip.mp4"});
    t.model.applyDestination(Destination::whatsapp);
    start = control<QDoubleSpinBox>(inspector, "Inizio");
    QVERIFY(shownWithin(start, &inspector));
    QCOMPARE(start->value(), 30.0);
    ConversionSettings expected = t.model.settings();
    // Expected state is the current settings with only trimStart set to 0. At 0 the box shows its
    // "from the beginning" text, the store matches, and the destination stays WhatsApp.
    expected.media.trimStart = 0;
    start->setValue(0);
    QCOMPARE(start->text(), shownText("Dall'inizio"));
    QVERIFY(t.model.settings() == expected);
    QVERIFY(t.storedSettings() == expected);
    QCOMPARE(t.model.destination(), std::optional(Destination::whatsapp));
}

void MediaOptionsSectionTest::sitsBetweenTheHeaderAndSaving() {
    UiTestModel t;
    t.model.selectFormat(OutputFormat::mp4);
    OptionsView inspector(t.model);
    // The inspector is made tall and shown, and the test waits for it to be exposed, so that the
    // widgets have real positions to compare.
    inspector.resize(320, 1200);
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));
    MediaOptionsSection* section = mediaSection(inspector);
    QWidget* saving = sectionNamed(inspector, "Salvataggio");
    auto* preset = findNamed<QWidget>(&inspector, Lingua::translate("Preset"));
    QVERIFY(section && saving && preset);
    // Maps a widget's top-left corner into inspector coordinates and returns its y. The preset row
    // must sit above the section, and the section's bottom must be at or above the top of saving.
    const auto top = [&](QWidget* w) { return w->mapTo(&inspector, QPoint(0, 0)).y(); };
    QVERIFY(top(preset) < top(section));
    QVERIFY(top(section) + section->height() <= top(saving));
}

void MediaOptionsSectionTest::controlChangesExactlyItsFieldAndTheStore_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("control");
    QTest::addColumn<Operate>("operate");
    QTest::addColumn<Edit>("edit");

    // Picks the combo item whose data equals the enum value. If findData finds nothing it returns
    // -1, and that index leaves the combo with no item selected.
    auto pick = [](int value) {
        return Operate([value](QWidget* w) {
            auto* box = qobject_cast<QComboBox*>(w);
            box->setCurrentIndex(box->findData(value));
        });
    };
    // Sets a QSpinBox to the value truncated to int, and otherwise treats the widget as a
    // QDoubleSpinBox.
    auto number = [](double value) {
        return Operate([value](QWidget* w) {
            if (auto* whole = qobject_cast<QSpinBox*>(w))
                whole->setValue(int(value));
            else
                qobject_cast<QDoubleSpinBox*>(w)->setValue(value);
        });
    };
    const int mp4 = int(OutputFormat::mp4);
    const int mov = int(OutputFormat::mov);
    const int gif = int(OutputFormat::animatedGIF);
    const int wav = int(OutputFormat::wav);

    QTest::newRow("codec") << mp4 << "Codec" << pick(int(VideoCodec::hevc))
                           << Edit([](auto& m) { m.codec = VideoCodec::hevc; });
    QTest::newRow("resolution") << mov << "Risoluzione" << pick(int(VideoSize::p720))
                                << Edit([](auto& m) { m.size = VideoSize::p720; });
    QTest::newRow("4K") << mp4 << "Risoluzione" << pick(int(VideoSize::uhd))
                        << Edit([](auto& m) { m.size = VideoSize::uhd; });
    QTest::newRow("sound") << mp4 << "Rimuovi l'audio"
                           << Operate([](QWidget* w) { qobject_cast<QCheckBox*>(w)->click(); })
                           << Edit([](auto& m) { m.removeAudio = true; });
    // Start is tried on mp4 and end on wav, so the trim is covered on both a video and an audio
    // output.
    QTest::newRow("start") << mp4 << "Inizio" << number(12.5)
                           << Edit([](auto& m) { m.trimStart = 12.5; });
    QTest::newRow("end") << wav << "Fine" << number(30) << Edit([](auto& m) { m.trimEnd = 30; });
    QTest::newRow("gif width") << gif << "Larghezza" << number(640)
                               << Edit([](auto& m) { m.gifWidth = 640; });
    QTest::newRow("gif rate") << gif << "Fotogrammi al secondo" << number(15)
                              << Edit([](auto& m) { m.gifFPS = 15; });
    QTest::newRow("gif length") << gif << "Durata" << number(4.5)
                                << Edit([](auto& m) { m.gifSeconds = 4.5; });
    // The ranges keep a GIF reasonable: values beyond them stop at their ends.
    QTest::newRow("gif width beyond")
        << gif << "Larghezza" << number(4000)
        << Edit([](auto& m) { m.gifWidth = MediaOptionsSection::maxGifWidth; });
    QTest::newRow("gif start") << gif << "Inizio" << number(3.5)
                               << Edit([](auto& m) { m.trimStart = 3.5; });
    QTest::newRow("gif end") << gif << "Fine" << number(8) << Edit([](auto& m) { m.trimEnd = 8; });
    // A length of 0.2 is below the offered range, so the control clamps it and the model gets
    // minGifSeconds.
    QTest::newRow("gif length beyond")
        << gif << "Durata" << number(0.2)
        << Edit([](auto& m) { m.gifSeconds = MediaOptionsSection::minGifSeconds; });
}

void MediaOptionsSectionTest::controlChangesExactlyItsFieldAndTheStore() {
    QFETCH(int, format);
    QFETCH(QString, control);
    QFETCH(Operate, operate);
    QFETCH(Edit, edit);
    UiTestModel t;
    t.model.selectFormat(OutputFormat(format));
    OptionsView inspector(t.model);
    // Expected state is the current settings with only this row's edit applied. Any other field
    // that changes makes both comparisons fail.
    ConversionSettings expected = t.model.settings();
    edit(expected.media);

    // Looked up inside the media section only, because other sections reuse some of these titles.
    QWidget* widget = findNamed<QWidget>(mediaSection(inspector), Lingua::translate(control));
    QVERIFY2(widget, qPrintable(control));
    QVERIFY(shownWithin(widget, &inspector));
    operate(widget);
    QVERIFY(t.model.settings() == expected);
    QVERIFY(t.storedSettings() == expected);
}

void MediaOptionsSectionTest::anEndBeforeTheStartIsRefusedInTheControl() {
    UiTestModel t;
    t.model.selectFormat(OutputFormat::mp4);
    OptionsView inspector(t.model);
    auto* start = control<QDoubleSpinBox>(inspector, "Inizio");
    auto* end = control<QDoubleSpinBox>(inspector, "Fine");
    // With the trim at its defaults, both boxes show their special texts instead of numbers.
    QCOMPARE(start->text(), shownText("Dall'inizio"));
    QCOMPARE(end->text(), shownText("Fino alla fine"));

    // The end's lowest value follows the start and means "to the end".
    start->setValue(5);
    // Once the start is 5, the end's minimum becomes 5. At that minimum the end still reads "to
    // the end" and the model keeps trimEnd at 0.
    QCOMPARE(end->minimum(), 5.0);
    QCOMPARE(end->text(), shownText("Fino alla fine"));
    // Setting the end to 3 clamps it to 5, which is the "to the end" value, so trimEnd stays 0.
    end->setValue(3);
    QCOMPARE(end->value(), 5.0);
    QCOMPARE(t.model.settings().media.trimEnd, 0.0);
    // Typing 3 and pressing Return is refused in the same way, and trimEnd still stays 0.
    end->selectAll();
    QTest::keyClicks(end, QStringLiteral("3"));
    QTest::keyClick(end, Qt::Key_Return);
    QCOMPARE(t.model.settings().media.trimEnd, 0.0);

    // Stepping up from the minimum of 5 gives 6, the first real end time.
    end->stepUp();
    QCOMPARE(t.model.settings().media.trimEnd, 6.0);
    end->setValue(12);
    QCOMPARE(t.model.settings().media.trimEnd, 12.0);

    // The start stays below the end.
    QCOMPARE(start->maximum(), 11.9);
    start->setValue(20);
    QCOMPARE(t.model.settings().media.trimStart, 11.9);
    // The start goes back to 5 so that the end can be stepped down onto it.
    start->setValue(5);

    // Stepping the end down to the start goes back to "to the end".
    end->setValue(6);
    end->stepDown();
    QCOMPARE(end->text(), shownText("Fino alla fine"));
    QCOMPARE(t.model.settings().media.trimEnd, 0.0);
    QCOMPARE(t.model.settings().media.trimStart, 5.0);
    QCOMPARE(start->maximum(), MediaOptionsSection::maxTrimSeconds);
    // After every change above, the store holds exactly what the model holds.
    QVERIFY(t.storedSettings() == t.model.settings());
}

void MediaOptionsSectionTest::controlsFollowPresets() {
    UiTestModel t;
    OptionsView inspector(t.model);
    // The preset sets every media field and uses mov, so the video rows are shown first.
    Preset preset;
    preset.id = "test";
    preset.name = "Prova";
    preset.format = OutputFormat::mov;
    preset.media.codec = VideoCodec::hevc;
    preset.media.size = VideoSize::p540;
    preset.media.removeAudio = true;
    preset.media.trimStart = 2;
    preset.media.trimEnd = 8.5;
    preset.media.gifWidth = 320;
    preset.media.gifFPS = 12;
    preset.media.gifSeconds = 3.5;
    t.model.applyPreset(preset);

    QVERIFY(shownWithin(mediaSection(inspector), &inspector));
    QCOMPARE(control<QComboBox>(inspector, "Codec")->currentData().toInt(), int(VideoCodec::hevc));
    QCOMPARE(control<QComboBox>(inspector, "Risoluzione")->currentData().toInt(),
             int(VideoSize::p540));
    QVERIFY(control<QCheckBox>(inspector, "Rimuovi l'audio")->isChecked());
    QCOMPARE(control<QDoubleSpinBox>(inspector, "Inizio")->value(), 2.0);
    QCOMPARE(control<QDoubleSpinBox>(inspector, "Fine")->value(), 8.5);

    // After switching to the animated GIF, the GIF fields from the same preset appear in their
    // spin boxes.
    t.model.selectFormat(OutputFormat::animatedGIF);
    QCOMPARE(control<QSpinBox>(inspector, "Larghezza")->value(), 320);
    QCOMPARE(control<QSpinBox>(inspector, "Fotogrammi al secondo")->value(), 12);
    QCOMPARE(control<QDoubleSpinBox>(inspector, "Durata")->value(), 3.5);

    // A built-in preset: a smaller video in HEVC at 1080p, the rest as stored before.
    for (const Preset& builtIn : Preset::builtIn())
        if (builtIn.id == "video-small")
            t.model.applyPreset(builtIn);
    // After applying the "video-small" preset, the checks are: HEVC, 1080p, audio kept, and a
    // start of 0 shown as "from the beginning".
    QCOMPARE(control<QComboBox>(inspector, "Codec")->currentData().toInt(), int(VideoCodec::hevc));
    QCOMPARE(control<QComboBox>(inspector, "Risoluzione")->currentData().toInt(),
             int(VideoSize::p1080));
    QVERIFY(!control<QCheckBox>(inspector, "Rimuovi l'audio")->isChecked());
    QCOMPARE(control<QDoubleSpinBox>(inspector, "Inizio")->text(), shownText("Dall'inizio"));
}

void MediaOptionsSectionTest::modelValuesAreShownNeverWrittenBack() {
    UiTestModel t;
    t.model.selectFormat(OutputFormat::animatedGIF);
    OptionsView inspector(t.model);
    // Counts settingsChanged emissions, to catch any control writing its own value back to the
    // model.
    QSignalSpy changes(&t.model, &AppModel::settingsChanged);
    // Hand-edited values outside the offered ranges: shown as the conversion will use them.
    ConversionSettings s = t.model.settings();
    // A width of 1600, a rate of 2 and a start of 3.25 lie outside the ranges the controls offer.
    s.media.gifWidth = 1600;
    s.media.gifFPS = 2;
    s.media.trimStart = 3.25;
    t.model.setSettings(s);
    // Exactly one emission occurs, from setSettings itself. The model keeps the values unclamped,
    // and the controls display them as given.
    QCOMPARE(changes.count(), 1);
    QVERIFY(t.model.settings() == s);
    QCOMPARE(control<QSpinBox>(inspector, "Larghezza")->value(), 1600);
    QCOMPARE(control<QSpinBox>(inspector, "Fotogrammi al secondo")->value(), 2);
}

void MediaOptionsSectionTest::everyControlHasAnAccessibleName() {
    // These three formats cover the video rows, the GIF rows and the audio rows between them.
    for (OutputFormat format : {OutputFormat::mp4, OutputFormat::animatedGIF, OutputFormat::aiff}) {
        UiTestModel t;
        t.model.selectFormat(format);
        OptionsView inspector(t.model);
        // unnamedControls lists the controls in the inspector that have no accessible name, and
        // the list must be empty.
        QCOMPARE(unnamedControls(&inspector), QStringList());
    }
}

QTEST_MAIN(MediaOptionsSectionTest)
#include "media_options_section_test.moc"
