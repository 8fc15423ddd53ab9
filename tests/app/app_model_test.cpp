/*
 * Tests AppModel through ModelFixture, which provides a store, a temporary folder, panel and
 * desktop doubles that record requests, and helpers that add files and run conversions. Each test
 * builds a model with makeModel, acts on it, and then checks items, settings, notices and what was
 * written to the store. The three helpers below reduce the item list to statuses, file names or
 * the ids at given rows, so expectations can be short literal lists. Intake runs asynchronously,
 * so the drop and photo tests wait until isIntakeRunning is false before reading the list.
 */
#include "app/byte_count.h"
#include "app/import_folder.h"
#include "app_test_support.h"
#include "model/destination.h"

#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

namespace vrix::testing {
namespace {

using Status = FileItemStatus::Kind;

class AppModelTest : public ::testing::Test, public ModelFixture {};

std::vector<Status> statuses(const AppModel& model) {
    std::vector<Status> result;
    for (const FileItem& item : model.items())
        result.push_back(item.status.kind);
    return result;
}

QStringList names(const AppModel& model) {
    QStringList result;
    for (const FileItem& item : model.items())
        result << item.fileName();
    return result;
}

// Rows index items() directly, so each must be below items().size(). The set drops order, which
// suits remove, setSelection and moveItems, which take sets.
QSet<QUuid> idsAt(const AppModel& model, std::initializer_list<int> rows) {
    QSet<QUuid> ids;
    for (int row : rows)
        ids.insert(model.items()[static_cast<std::size_t>(row)].id);
    return ids;
}

// ---- Building the model from the store ----

TEST_F(AppModelTest, FirstLaunchHasDefaults) {
    // With an empty store every value is a default: no destination, the inspector shown, the EULA
    // as the legal document, an empty list, a null summary and zero progress.
    AppModel& model = makeModel();
    EXPECT_EQ(model.settings(), ConversionSettings{});
    EXPECT_FALSE(model.destination());
    EXPECT_TRUE(model.customPresets().empty());
    EXPECT_TRUE(model.showInspector());
    EXPECT_EQ(model.legalDocument(), LegalDocument::eula);
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.listSummary(), QString());
    EXPECT_EQ(model.progress(), 0.0);
}

TEST_F(AppModelTest, GarbageUnderEveryKeyFallsBackToDefaults) {
    // Each key holds the wrong shape: unparsable JSON, a number, a list where a name belongs, and
    // a plain string for the folder-access data. None of them may stop the model from starting.
    store->setValue(AppModel::settingsKey, QByteArray("{not json"));
    store->setValue(AppModel::presetsKey, 42);
    store->setValue(AppModel::destinationKey, QStringList{QStringLiteral("portal")});
    store->setValue(FolderAccess::storeKey, QStringLiteral("garbage"));
    AppModel& model = makeModel();
    EXPECT_EQ(model.settings(), ConversionSettings{});
    EXPECT_TRUE(model.customPresets().empty());
    EXPECT_FALSE(model.destination());
    // The bad settings stay stored until the next change overwrites them.
    EXPECT_EQ(store->value(AppModel::settingsKey).toByteArray(), QByteArray("{not json"));
}

TEST_F(AppModelTest, StoredValuesAreReadBack) {
    ConversionSettings stored;
    stored.format = OutputFormat::heic;
    stored.image.quality = 0.5;
    const std::string json = encodeSettings(stored);
    store->setValue(AppModel::settingsKey, QByteArray::fromStdString(json));
    store->setValue(AppModel::destinationKey, QStringLiteral("portal"));
    Preset mine;
    mine.id = "A";
    mine.name = "Mio";
    store->setValue(AppModel::presetsKey, QByteArray::fromStdString(encodePresets({mine})));
    AppModel& model = makeModel();
    EXPECT_EQ(model.settings(), stored);
    EXPECT_EQ(model.destination(), Destination::portal);
    ASSERT_EQ(model.customPresets().size(), 1u);
    EXPECT_EQ(model.customPresets()[0].name, "Mio");
}

TEST_F(AppModelTest, ADestinationNamedWithAnotherCaseIsIgnoredAndKept) {
    // Destination names match case-sensitively. A name that matches nothing is left in the store
    // rather than removed.
    store->setValue(AppModel::destinationKey, QStringLiteral("Portal"));
    AppModel& model = makeModel();
    EXPECT_FALSE(model.destination());
    EXPECT_EQ(store->value(AppModel::destinationKey).toString(), QStringLiteral("Portal"));
}

// ---- Settings, destination and presets ----

TEST_F(AppModelTest, SettingsChangesAreStoredAtOnce) {
    // setSettings writes the encoded settings at once. A second model built from the same store
    // reads the change back, so nothing is held only in memory.
    AppModel& model = makeModel();
    ConversionSettings changed = model.settings();
    changed.image.quality = 0.3;
    model.setSettings(changed);
    const QByteArray data = store->value(AppModel::settingsKey).toByteArray();
    EXPECT_EQ(decodeSettings(data.toStdString()), changed);
    EXPECT_EQ(makeModel().settings(), changed);
}

TEST_F(AppModelTest, OnlyFormatSizeLimitAndDestinationReturnFinishedItemsToWaiting) {
    // A quality change leaves the done item and the last summary as they were. setMaxKB(500)
    // returns the item to waiting and drops lastSummary, and applyDestination returns it to
    // waiting as well.
    AppModel& model = makeModel();
    add({writeImage(QStringLiteral("a.png"))});
    model.selectFormat(OutputFormat::jpeg);
    convertAndWait();
    ASSERT_EQ(statuses(model), std::vector{Status::done});
    ASSERT_TRUE(model.lastSummary());

    ConversionSettings quality = model.settings();
    quality.image.quality = 0.4;
    model.setSettings(quality);
    EXPECT_EQ(statuses(model), std::vector{Status::done});
    EXPECT_TRUE(model.lastSummary());

    model.setMaxKB(500);
    EXPECT_EQ(statuses(model), std::vector{Status::waiting});
    EXPECT_FALSE(model.lastSummary());

    convertAndWait();
    ASSERT_EQ(statuses(model), std::vector{Status::done});
    model.applyDestination(Destination::email);
    EXPECT_EQ(statuses(model), std::vector{Status::waiting});
}

// The counts of waiting items that the bars read are kept as statuses, the list and the plans
// change; after every kind of change they equal a count over the whole list.
TEST_F(AppModelTest, TheCountsOfWaitingItemsFollowEveryChange) {
    AppModel& model = makeModel();
    // The lambda counts, over the whole list, the waiting items whose plan is unavailable. It
    // compares that number with the expected one and with the model's kept count, so a counter
    // that missed an update fails here.
    auto check = [&](const char* step, int expectedUnavailable) {
        SCOPED_TRACE(step);
        int unavailable = 0;
        for (const FileItem& item : model.items())
            if (item.status.kind == Status::waiting &&
                model.plan(item).kind == ItemPlan::Kind::unavailable)
                ++unavailable;
        EXPECT_EQ(unavailable, expectedUnavailable);
        EXPECT_EQ(model.unavailableCount(), unavailable);
        EXPECT_EQ(model.hasPendingItems(), !model.pendingItems().empty());
    };
    model.selectFormat(OutputFormat::pdf);
    add({writeImage(QStringLiteral("a.png")), writeImage(QStringLiteral("b.png")),
         writeText(QStringLiteral("c.pdf"), "%PDF-1.4"), writeText(QStringLiteral("d.txt"))});
    check("added", 1); // already a PDF
    model.setMaxKB(100);
    check("a size limit makes the PDF lighter", 0);
    model.selectFormat(OutputFormat::jpeg);
    check("JPEG", 1); // the text
    model.setMaxKB(0);
    // Removing the limit first leaves the destination alone to decide, and the clean destination
    // accepts every one of the four files.
    model.applyDestination(Destination::clean);
    check("clean copies of anything", 0);
    // Reselecting the current format clears the destination, so the conversion runs as plain JPEG.
    // Afterwards only the text is still waiting and unavailable.
    model.selectFormat(OutputFormat::jpeg);
    convertAndWait();
    check("converted", 1);
    // Row 0 is a.png, which can become JPEG, so returning it to waiting leaves the unavailable
    // count unchanged.
    model.resetToWaiting(idsAt(model, {0}));
    check("one back to waiting", 1);
    // Row 3 is d.txt, the only unavailable item.
    model.remove(idsAt(model, {3}));
    check("the text removed", 0);
    model.removeCompleted();
    check("finished ones removed", 0);
    add({writeText(QStringLiteral("e.txt")), writeText(QStringLiteral("f.txt"))});
    check("two more texts", 2);
    // clearList empties the list, so the pending items must go as well.
    model.clearList();
    check("cleared", 0);
    EXPECT_FALSE(model.hasPendingItems());
}

TEST_F(AppModelTest, SelectingTheCurrentFormatClearsADestination) {
    AppModel& model = makeModel();
    // applyDestination stores the destination's raw name. Reselecting the format already chosen
    // removes the key from the store, not just the value in memory.
    model.applyDestination(Destination::whatsapp);
    ASSERT_EQ(store->value(AppModel::destinationKey).toString(), QStringLiteral("whatsapp"));
    model.selectFormat(model.settings().format);
    EXPECT_FALSE(model.destination());
    EXPECT_FALSE(store->contains(AppModel::destinationKey));
}

TEST_F(AppModelTest, PresetsKeepOutputAndBehaviourAndClearTheDestination) {
    // A preset replaces the format and image options only. The suffix and the sound flag set
    // before it survive, and the destination is cleared.
    AppModel& model = makeModel();
    ConversionSettings mine = model.settings();
    mine.output.suffix = "-x";
    mine.behavior.playSound = false;
    model.setSettings(mine);
    model.applyDestination(Destination::print);
    const Preset& preset = Preset::builtIn().front();
    model.applyPreset(preset);
    EXPECT_FALSE(model.destination());
    EXPECT_EQ(model.settings().format, preset.format);
    EXPECT_EQ(model.settings().image, preset.image);
    EXPECT_EQ(model.settings().output.suffix, "-x");
    EXPECT_FALSE(model.settings().behavior.playSound);
}

TEST_F(AppModelTest, SavingAPresetTrimsItsNameAndRefusesABlankOne) {
    // Whitespace, a newline included, is trimmed from both ends, and a name that is blank after
    // trimming adds nothing. The saved preset gets the star symbol, and the stored list decodes to
    // exactly the model's list.
    AppModel& model = makeModel();
    model.savePreset(QStringLiteral("   "));
    EXPECT_TRUE(model.customPresets().empty());
    model.savePreset(QStringLiteral("  Foto piccole \n"));
    ASSERT_EQ(model.customPresets().size(), 1u);
    EXPECT_EQ(model.customPresets()[0].name, "Foto piccole");
    EXPECT_EQ(model.customPresets()[0].symbol, "star");
    const auto stored =
        decodePresets(store->value(AppModel::presetsKey).toByteArray().toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, model.customPresets());
}

TEST_F(AppModelTest, SizeLimitBelowOneMeansNoLimit) {
    // Negative limits clamp to 0, meaning no limit, and positive values are kept as given.
    AppModel& model = makeModel();
    for (const auto& [given, expected] :
         std::vector<std::pair<qint64, qint64>>{{-5, 0}, {0, 0}, {1024, 1024}}) {
        model.setMaxKB(given);
        EXPECT_EQ(model.settings().image.maxKB, expected) << given;
    }
}

TEST_F(AppModelTest, ChoosingACustomFolderRemembersItAndSelectsIt) {
    // The panel's answer selects the custom destination, stores its path and adds the cleaned path
    // to folder access; the request allows creating folders. An empty answer leaves the settings
    // exactly as they were.
    AppModel& model = makeModel();
    panel.answer = {folder.path()};
    model.chooseCustomFolder();
    EXPECT_EQ(model.settings().output.destination, DestinationMode::custom);
    EXPECT_EQ(model.settings().output.customFolderPath, folder.path().toStdString());
    EXPECT_TRUE(access->folders().contains(QDir::cleanPath(folder.path())));
    ASSERT_EQ(panel.requests.size(), 1u);
    EXPECT_TRUE(panel.requests[0].canCreateFolders);

    panel.answer = {};
    const ConversionSettings before = model.settings();
    model.chooseCustomFolder();
    EXPECT_EQ(model.settings(), before);
}

// ---- Derived values ----

TEST_F(AppModelTest, TargetLabelsFollowThePlan) {
    // Labels follow each item's plan under the current target. An item already in the target
    // format gets an empty label until a size limit gives it work to do.
    AppModel& model = makeModel();
    add({writeImage(QStringLiteral("foto.png")), writeText(QStringLiteral("doc.pdf"), "%PDF-1.4")});
    const FileItem& image = model.items()[0];
    const FileItem& pdf = model.items()[1];
    model.selectFormat(OutputFormat::pdf);
    EXPECT_EQ(model.targetLabel(image), QStringLiteral("PDF"));
    EXPECT_EQ(model.targetLabel(pdf), QString()); // already a PDF: nothing to do
    model.setMaxKB(500);
    EXPECT_EQ(model.targetLabel(pdf), QStringLiteral("PDF leggero"));
    model.selectFormat(OutputFormat::jpeg);
    EXPECT_EQ(model.targetLabel(image), QStringLiteral("JPG"));
    model.selectFormat(OutputFormat::pdfMerged);
    EXPECT_EQ(model.targetLabel(image), QStringLiteral("PDF unico"));
    model.applyDestination(Destination::clean);
    EXPECT_EQ(model.targetLabel(image), QStringLiteral("pulito"));
}

TEST_F(AppModelTest, ListSummaryCountsFilesAndBytes) {
    // An empty file still counts: one file of zero bytes.
    AppModel& model = makeModel();
    add({writeText(QStringLiteral("vuoto.txt"), QByteArray())});
    EXPECT_EQ(model.listSummary(), QStringLiteral("1 file · ") + formatByteCount(0));
}

TEST_F(AppModelTest, ByteCountsReadLikeFileSizes) {
    // Units step by 1000 and the two languages differ in the decimal separator and the words.
    // 999,499 bytes rounds to 999 KB, while 999,999 bytes rounds up past 1000 KB and reads as 1.0
    // MB.
    struct Case {
        qint64 bytes;
        const char* italian;
        const char* english;
    };
    for (const Case& c : std::vector<Case>{{0, "Zero KB", "0 bytes"},
                                           {1, "1 byte", "1 byte"},
                                           {999, "999 byte", "999 bytes"},
                                           {1000, "1 KB", "1 KB"},
                                           {999'499, "999 KB", "999 KB"},
                                           {999'999, "1,0 MB", "1.0 MB"},
                                           {1'234'567, "1,2 MB", "1.2 MB"},
                                           {3'456'789'012, "3,46 GB", "3.46 GB"}}) {
        EXPECT_EQ(formatByteCount(c.bytes, QStringLiteral("it")), QString::fromUtf8(c.italian));
        EXPECT_EQ(formatByteCount(c.bytes, QStringLiteral("en")), QString::fromUtf8(c.english));
    }
}

// ---- Intake ----

TEST_F(AppModelTest, TheSameFileUnderTwoPathFormsIsAddedOnce) {
    AppModel& model = makeModel();
    // The dotted path resolves to the same file, so three inputs and a later repeat give one item,
    // kept under the path as first handed in.
    const QString image = writeImage(QStringLiteral("a.png"));
    add({image, folder.path() + QStringLiteral("/./sub/../a.png"), image});
    EXPECT_EQ(model.items().size(), 1u);
    add({image});
    EXPECT_EQ(model.items().size(), 1u);
    EXPECT_EQ(model.items()[0].path, image); // as handed in
}

TEST_F(AppModelTest, FolderWalkSkipsHiddenAndUnsupportedFilesAndTakesPackagesWhole) {
    // The walk skips hidden files and anything inside hidden folders, drops the unsupported .bin,
    // enters ordinary subfolders, and lists the .rtfd package as a single item rather than walking
    // into it.
    AppModel& model = makeModel();
    writeText(QStringLiteral("lavori/.nascosto.txt"));
    writeText(QStringLiteral("lavori/note.txt"));
    writeText(QStringLiteral("lavori/sotto/scansione.pdf"), "%PDF-1.4");
    writeText(QStringLiteral("lavori/programma.bin"));
    writeText(QStringLiteral("lavori/.cartella/dentro.txt"));
    writeText(QStringLiteral("lavori/Lettera.rtfd/TXT.rtf"), "{\\rtf1 ciao}");
    add({file(QStringLiteral("lavori"))});
    QStringList found = names(model);
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Lettera.rtfd"), QStringLiteral("note.txt"),
                                  QStringLiteral("scansione.pdf")}));
}

TEST_F(AppModelTest, AFolderOfUnsupportedFilesAddsNothingButSuchAFileGivenDirectlyIsListed) {
    // A folder that yields nothing changes neither the list nor the last summary. The same
    // unsupported file named directly is listed with an unavailable plan, which clears the summary
    // and raises unavailableCount.
    AppModel& model = makeModel();
    writeText(QStringLiteral("strani/a.bin"));
    add({writeImage(QStringLiteral("a.png"))});
    model.selectFormat(OutputFormat::jpeg);
    convertAndWait();
    ASSERT_TRUE(model.lastSummary());
    add({file(QStringLiteral("strani"))});
    EXPECT_EQ(model.items().size(), 1u);
    EXPECT_TRUE(model.lastSummary()); // nothing added: the summary stays

    add({file(QStringLiteral("strani/a.bin"))});
    ASSERT_EQ(model.items().size(), 2u);
    EXPECT_EQ(model.plan(model.items()[1]).kind, ItemPlan::Kind::unavailable);
    EXPECT_FALSE(model.lastSummary());
    EXPECT_EQ(model.unavailableCount(), 1);
}

TEST_F(AppModelTest, ALinkLoopAndAnUnreadableFolderEndTheWalk) {
    // The link points back at its own folder, yet the walk ends and lists a.txt only once. The
    // path that does not exist is still listed, with size 0.
    AppModel& model = makeModel();
    writeText(QStringLiteral("giro/a.txt"));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("giro")), file(QStringLiteral("giro/ancora"))));
    add({file(QStringLiteral("giro")), file(QStringLiteral("manca"))});
    EXPECT_EQ(names(model), (QStringList{QStringLiteral("a.txt"), QStringLiteral("manca")}));
    EXPECT_EQ(model.items()[1].size, 0);
}

TEST_F(AppModelTest, DroppedFileAddressesAreAdded) {
    // handleDrop returns true straight away while the files are still being added, so the test
    // waits for intake to finish before reading the names.
    AppModel& model = makeModel();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writeImage(QStringLiteral("a.png"))),
                  QUrl::fromLocalFile(writeText(QStringLiteral("b.txt")))});
    EXPECT_TRUE(model.handleDrop(data));
    ASSERT_TRUE(waitUntil([&] { return !model.isIntakeRunning(); }));
    EXPECT_EQ(names(model), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.txt")}));
}

TEST_F(AppModelTest, DroppedImageDataBecomesAnImportCopyWhoseOutputGoesToDownloads) {
    // Bare image data has no path, so it is written as a PNG into the photo-import folder under
    // XDG_RUNTIME_DIR. The output of such a copy goes to the Downloads folder.
    AppModel& model = makeModel();
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QMimeData data;
    data.setImageData(image);
    EXPECT_TRUE(model.handleDrop(data));
    ASSERT_TRUE(waitUntil([&] { return !model.isIntakeRunning(); }));
    ASSERT_EQ(model.items().size(), 1u);
    const QString copy = model.items()[0].path;
    EXPECT_TRUE(isPhotoImport(copy));
    EXPECT_TRUE(copy.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                                QStringLiteral("/vrix-converter/Dalle Foto/")));
    EXPECT_TRUE(copy.endsWith(QStringLiteral(".png")));

    model.selectFormat(OutputFormat::jpeg);
    convertAndWait();
    ASSERT_EQ(statuses(model), std::vector{Status::done});
    const QString output = model.items()[0].status.outputs.first();
    EXPECT_EQ(QFileInfo(output).absolutePath(),
              QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

TEST_F(AppModelTest, ADropWithNothingUsableIsRefusedAndAWebAddressSetsTheNotice) {
    // Plain text is refused with no notice. A web address is accepted but cannot be read, so
    // nothing is added and the notice is set.
    AppModel& model = makeModel();
    QMimeData text;
    text.setText(QStringLiteral("ciao"));
    EXPECT_FALSE(model.handleDrop(text));
    EXPECT_FALSE(model.notice());

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/foto.jpg"))});
    EXPECT_TRUE(model.handleDrop(web));
    EXPECT_EQ(model.notice(),
              QStringLiteral("Non sono riuscito a leggere un elemento trascinato."));
    EXPECT_TRUE(model.items().empty());
}

// What each kind of drop adds: a location is taken as it is and its picture is not copied
// again; data is looked up under the name the drop offered it by, aliases included.
TEST_F(AppModelTest, ADropAddsEachItemOnceAndFindsDataUnderTheNameItWasOfferedBy) {
    // Each case clears the list first, so names always holds exactly one item. A local file is
    // added under its own path even when its picture is also offered. A web address only lends its
    // file name to the copied data, and bare data is named after its MIME type, aliases included.
    // Every added file must hold exactly the offered bytes.
    AppModel& model = makeModel();
    const QString screenshot = writeImage(QStringLiteral("Schermata.png"));
    QFile png(screenshot);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray picture = png.readAll();
    const QByteArray bytes("dati di prova");
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString type;     // the data's MIME name as offered; empty: no data
        QString expected; // the item's file name
        bool copied;
    };
    const std::vector<Case> cases = {
        {"a file with its picture",
         {QUrl::fromLocalFile(screenshot)},
         "image/png",
         "Schermata.png",
         false},
        {"a web address with its picture",
         {QUrl("https://example.com/gatto.png")},
         "image/png",
         "gatto.png",
         true},
        {"picture only", {}, "image/png", "Immagine.png", true},
        {"image/x-bmp", {}, "image/x-bmp", "Immagine.bmp", true},
        {"image/pjpeg", {}, "image/pjpeg", "Immagine.jpg", true},
        {"image/heic", {}, "image/heic", "Immagine.heic", true},
        {"application/x-pdf", {}, "application/x-pdf", "Documento.pdf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.clearList();
        QMimeData data;
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        // Only the png cases offer a real picture. The others offer plain bytes, since the check
        // is only that those bytes arrive unchanged.
        const QByteArray offered = c.type == QLatin1String("image/png") ? picture : bytes;
        if (!c.type.isEmpty())
            data.setData(c.type, offered);
        EXPECT_TRUE(model.handleDrop(data));
        ASSERT_TRUE(waitUntil([&] { return !model.isIntakeRunning(); }));
        ASSERT_EQ(names(model), QStringList{c.expected});
        const QString path = model.items()[0].path;
        EXPECT_EQ(isPhotoImport(path), c.copied);
        QFile added(path);
        ASSERT_TRUE(added.open(QIODevice::ReadOnly));
        EXPECT_EQ(added.readAll(), offered);
    }
    EXPECT_FALSE(model.notice());
}

TEST_F(AppModelTest, PickedPhotosAreCopiedEachIntoItsOwnFolder) {
    // The two photos share a file name in different folders; each copy lands in its own folder and
    // keeps IMG_0001.png. The missing file between them is skipped and reported through the notice
    // without stopping the other two.
    AppModel& model = makeModel();
    const QString first = writeImage(QStringLiteral("uno/IMG_0001.png"));
    const QString second = writeImage(QStringLiteral("due/IMG_0001.png"));
    model.importPhotos({first, file(QStringLiteral("sparita.jpg")), second});
    ASSERT_TRUE(waitUntil([&] { return !model.isIntakeRunning(); }));
    ASSERT_EQ(model.items().size(), 2u);
    EXPECT_NE(model.items()[0].path, model.items()[1].path);
    for (const FileItem& item : model.items()) {
        EXPECT_TRUE(isPhotoImport(item.path));
        EXPECT_EQ(item.fileName(), QStringLiteral("IMG_0001.png"));
    }
    EXPECT_EQ(model.notice(), QStringLiteral("Alcune foto non si sono potute importare."));
}

TEST_F(AppModelTest, ImportCopyNamesKeepOrAddTheExtension) {
    // copyToImportFolder needs the application object. A requested name keeps an extension that
    // matches the source's, whatever its case. A name with no extension gets the source's. A name
    // with a different extension gets the source's added after it, so jpeg is not taken for jpg.
    testApplication();
    const QString source = writeText(QStringLiteral("origine.heic"));
    const QString pdf = writeText(QStringLiteral("origine.pdf"));
    const QString jpg = writeText(QStringLiteral("origine.jpg"));
    EXPECT_EQ(QFileInfo(copyToImportFolder(source, QStringLiteral("IMG_0001"), {})).fileName(),
              QStringLiteral("IMG_0001.heic"));
    EXPECT_EQ(QFileInfo(copyToImportFolder(pdf, QStringLiteral("scan.PDF"), {})).fileName(),
              QStringLiteral("scan.PDF"));
    EXPECT_EQ(QFileInfo(copyToImportFolder(jpg, QStringLiteral("photo.jpeg"), {})).fileName(),
              QStringLiteral("photo.jpeg.jpg"));
}

// ---- List actions ----

TEST_F(AppModelTest, RemovingKeepsTheOthersInOrderAndLeavesTheSelection) {
    // Removing rows 1 and 3 keeps the others in order. The selection loses the removed ids and
    // keeps row 0.
    AppModel& model = makeModel();
    QStringList paths;
    for (int i = 1; i <= 5; ++i)
        paths << writeText(QStringLiteral("f%1.txt").arg(i));
    add(paths);
    const QSet<QUuid> gone = idsAt(model, {1, 3});
    model.setSelection(idsAt(model, {0, 1, 3}));
    model.remove(gone);
    EXPECT_EQ(names(model), (QStringList{QStringLiteral("f1.txt"), QStringLiteral("f3.txt"),
                                         QStringLiteral("f5.txt")}));
    EXPECT_EQ(model.selection(), idsAt(model, {0}));
}

TEST_F(AppModelTest, RevealAndPreviewFollowListOrder) {
    // The ids come from a set, so they go in without order. Reveal gives all the paths in list
    // order in a single request, and preview takes the first selected item in list order, here
    // b.txt.
    AppModel& model = makeModel();
    add({writeText(QStringLiteral("a.txt")), writeText(QStringLiteral("b.txt")),
         writeText(QStringLiteral("c.txt"))});
    const QSet<QUuid> all = idsAt(model, {2, 0, 1});
    model.revealSources(all);
    ASSERT_EQ(desktop.reveals.size(), 1u);
    EXPECT_EQ(desktop.reveals[0], (QList<QString>{model.items()[0].path, model.items()[1].path,
                                                  model.items()[2].path}));
    model.preview(idsAt(model, {2, 1}));
    EXPECT_EQ(model.previewURL(), model.items()[1].path);
}

TEST_F(AppModelTest, SortingByNameReadsNumbersAsPeopleDo) {
    // Name sorting ignores case and compares runs of digits by value, so 2 comes before 10.
    AppModel& model = makeModel();
    add({writeText(QStringLiteral("foto10.txt")), writeText(QStringLiteral("Foto2.txt")),
         writeText(QStringLiteral("foto1.txt"))});
    model.sortItemsByName();
    EXPECT_EQ(names(model), (QStringList{QStringLiteral("foto1.txt"), QStringLiteral("Foto2.txt"),
                                         QStringLiteral("foto10.txt")}));
}

TEST_F(AppModelTest, MovingItemsPutsThemBeforeTheGivenRow) {
    // The moved items keep their list order and land before the given row, so b and d go to the
    // front. The row refers to the list before the move: moving b to row 4 puts it after the last
    // item.
    AppModel& model = makeModel();
    add({writeText(QStringLiteral("a.txt")), writeText(QStringLiteral("b.txt")),
         writeText(QStringLiteral("c.txt")), writeText(QStringLiteral("d.txt"))});
    model.moveItems(idsAt(model, {3, 1}), 0);
    EXPECT_EQ(names(model), (QStringList{QStringLiteral("b.txt"), QStringLiteral("d.txt"),
                                         QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    model.moveItems(idsAt(model, {0}), 4);
    EXPECT_EQ(names(model), (QStringList{QStringLiteral("d.txt"), QStringLiteral("a.txt"),
                                         QStringLiteral("c.txt"), QStringLiteral("b.txt")}));
}

} // namespace
} // namespace vrix::testing
