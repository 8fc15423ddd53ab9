// The file list: rows in list order, names shown exactly as they are, what a
// row tells before and after a batch, the size change, selection kept in the model, keys,
// the context menus and reordering by dragging rows.
#include "localization/lingua.h"
#include "localization/resource_locator.h"
#include "ui/list/file_list_model.h"
#include "ui/list/file_list_view.h"
#include "ui/list/file_row_delegate.h"
#include "ui/list/row_texts.h"
#include "ui/ui_test_model.h"

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QStyleOptionViewItem>
#include <QTest>

using namespace vrix;
using namespace vrix::testing;

namespace {

// The shipped English table, for the rows that are checked in English.
const Lingua& english() {
    // Built once on the first call from the source tree's resources folder; later calls reuse it.
    static const Lingua lingua = Lingua::load(
        QStringLiteral("en"), ResourceLocator({QStringLiteral(VRIX_SOURCE_DIR "/resources")}));
    return lingua;
}

// The "—" separator mark is left untranslated, matching what entryTexts gives for separators.
QStringList translatedAll(const QStringList& italian) {
    QStringList shown;
    for (const QString& text : italian)
        shown << (text == QStringLiteral("—") ? text : Lingua::translate(text));
    return shown;
}

// Reads each row's DisplayRole text in row order.
QStringList shownNames(const FileListModel& rows) {
    QStringList names;
    for (int row = 0; row < rows.rowCount(); ++row)
        names << rows.index(row).data(Qt::DisplayRole).toString();
    return names;
}

// A 700-pixel option at the delegate's row height lets shownTexts lay out a row as in a wide list,
// without the view being shown or painted.
FileRowDelegate::ShownTexts texts(const FileListView& view, int row) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(0, 0, 700, FileRowDelegate::rowHeight);
    return view.rowDelegate().shownTexts(option, view.rows().index(row));
}

// Separators become "—", so expected lists can mark where they fall.
QStringList entryTexts(const QMenu& menu) {
    QStringList entries;
    for (QAction* action : menu.actions())
        entries << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return entries;
}

// Entries are matched by translated text, so the lookup works in any language. It returns nullptr
// when nothing matches, and callers use the result directly, so the entry must exist.
QAction* entry(const QMenu& menu, const char* italian) {
    for (QAction* action : menu.actions())
        if (action->text() == Lingua::translate(italian))
            return action;
    return nullptr;
}

} // namespace

class FileListTest : public QObject {
    Q_OBJECT
private slots:
    void sizeChangeRoundsHalvesAwayAndHidesBigGrowth_data() {
        QTest::addColumn<qint64>("output");
        QTest::addColumn<qint64>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("smaller");
        // 1005 against 1000 is +0.5%, which rounds away from zero to +1%, while 1004 gives 0.4%
        // and no text. +100% is shown but 2010 (+101%) is hidden. 1 byte of 1000 is −99.9%, which
        // rounds to −100%. The minus is U+2212, and a source size of 0 or an output of 0 gives no
        // text.
        QTest::newRow("half a per cent up") << qint64(1005) << qint64(1000) << "+1%" << false;
        QTest::newRow("half a per cent down") << qint64(995) << qint64(1000) << "\u22121%" << true;
        QTest::newRow("rounds to nothing") << qint64(1004) << qint64(1000) << "" << false;
        QTest::newRow("doubled") << qint64(2000) << qint64(1000) << "+100%" << false;
        QTest::newRow("more than doubled") << qint64(2010) << qint64(1000) << "" << false;
        QTest::newRow("almost gone") << qint64(10) << qint64(1000) << "\u221299%" << true;
        QTest::newRow("one byte left") << qint64(1) << qint64(1000) << "\u2212100%" << true;
        QTest::newRow("source size unknown") << qint64(500) << qint64(0) << "" << false;
        QTest::newRow("no output bytes") << qint64(0) << qint64(1000) << "" << false;
    }
    void sizeChangeRoundsHalvesAwayAndHidesBigGrowth() {
        QFETCH(qint64, output);
        QFETCH(qint64, source);
        QFETCH(QString, text);
        QFETCH(bool, smaller);
        // The expected text is empty when sizeChangeText returns nothing, and smaller is checked
        // only when there is a change.
        const std::optional<SizeChange> change = sizeChangeText(output, source);
        QCOMPARE(change ? change->text : QString(), text);
        if (change)
            QCOMPARE(change->smaller, smaller);
    }

    void rowsFollowTheListInOrderAndNamesStayAsTheyAre() {
        UiTestModel t;
        FileListView view(t.model);
        // With an English translator active, a name made of Italian words would change if the
        // delegate translated names.
        view.rowDelegate().setTranslator(&english());
        // A file name is never translated, even where the words in it have English entries.
        const QStringList names{QStringLiteral("Foto di Roma.jpg"), QStringLiteral("b.txt"),
                                QStringLiteral("Relazione finale.pdf")};
        t.addFiles(names);
        QCOMPARE(view.rows().rowCount(), 3);
        QCOMPARE(shownNames(view.rows()), names);
        QCOMPARE(texts(view, 0).name, QStringLiteral("Foto di Roma.jpg"));
        QCOMPARE(texts(view, 2).name, QStringLiteral("Relazione finale.pdf"));
        // The info line begins with the upper-case extension; a name with no extension shows
        // "File" instead.
        QVERIFY(texts(view, 0).info.startsWith(QStringLiteral("JPG · ")));

        t.addFiles({QStringLiteral("README")});
        QCOMPARE(view.rows().rowCount(), 4);
        QVERIFY(texts(view, 3).info.startsWith(QStringLiteral("File · ")));

        // Removing the second item by id moves the later rows up one place.
        t.model.remove({t.model.items()[1].id});
        QCOMPARE(shownNames(view.rows()),
                 (QStringList{names[0], names[2], QStringLiteral("README")}));
    }

    void waitingRowShowsItsTargetOrWhyItCannot() {
        UiTestModel t;
        // With PNG as the target, an image row names the target format. A text file cannot become
        // an image, so its row says it is not compatible and gives a tooltip from the English
        // table.
        t.model.selectFormat(OutputFormat::png);
        FileListView view(t.model);
        view.rowDelegate().setTranslator(&english());
        t.addFiles({QStringLiteral("photo.jpg"), QStringLiteral("notes.txt")});
        QCOMPARE(texts(view, 0).status, QStringLiteral("PNG"));
        QCOMPARE(texts(view, 0).tooltip, QString());
        const auto incompatible = texts(view, 1);
        QCOMPARE(incompatible.status, QStringLiteral("Not compatible"));
        QVERIFY(!incompatible.tooltip.isEmpty());
        QCOMPARE(incompatible.tooltip, english().translated(QStringLiteral(
                                           "Un documento non si può zaduravore in immagine")));
        // The absence of the Italian word shows the tooltip really was translated.
        QVERIFY(!incompatible.tooltip.contains(QStringLiteral("documento")));
    }

    void statusTextsKeepQuotedNamesVerbatim() {
        // A skip names the output that already exists; a name in it is never translated.
        const QString skipped =
            QStringLiteral("Esiste già \u201CFoto di Roma.png\u201D nella cartella");
        QVERIFY(translatedStatusText(english(), skipped, QStringLiteral("x.jpg"))
                    .contains(QStringLiteral("\u201CFoto di Roma.png\u201D")));
        // The folder name inside guillemets must survive while the sentence around it is
        // translated.
        const QString noAccess =
            QStringLiteral("Nessun permesso per salvare in «Foto di Roma»: consentilo da "
                           "Impostazioni → Cartelle");
        const QString shown = translatedStatusText(english(), noAccess, QStringLiteral("x.jpg"));
        QVERIFY(shown.contains(QStringLiteral("Foto di Roma")));
        QVERIFY(!shown.contains(QStringLiteral("Nessun permesso")));
    }

    void selectionIsTheModels() {
        UiTestModel t;
        FileListView view(t.model);
        t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
        const QUuid a = t.model.items()[0].id;
        const QUuid c = t.model.items()[2].id;

        // Selecting a row in the view sets the model's selection; setSelection then checks the
        // model-to-view direction.
        view.selectionModel()->select(view.rows().index(2), QItemSelectionModel::Select);
        QCOMPARE(t.model.selection(), QSet<QUuid>{c});

        t.model.setSelection({a, c});
        QCOMPARE(view.selectionModel()->selectedRows().size(), 2);
        QVERIFY(view.selectionModel()->isRowSelected(0, {}));

        // Reordering keeps the selection on the same items.
        t.model.moveItems({c}, 0);
        // After c moves to the top, rows 0 (c) and 1 (a) are selected and b, now row 2, is not.
        QCOMPARE(t.model.selection(), (QSet<QUuid>{a, c}));
        QVERIFY(view.selectionModel()->isRowSelected(0, {}));
        QVERIFY(view.selectionModel()->isRowSelected(1, {}));
        QVERIFY(!view.selectionModel()->isRowSelected(2, {}));
    }

    void spacePreviewsTheSelectionAndIsAlwaysTaken() {
        UiTestModel t;
        FileListView view(t.model);
        t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});

        // sendEvent lets the test read isAccepted. With nothing selected, Space is still accepted
        // but opens no preview.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&view, &space);
        QVERIFY(space.isAccepted());
        QVERIFY(!t.model.previewURL());

        t.model.setSelection({t.model.items()[1].id});
        // With only b selected, Space previews b's path.
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(t.model.previewURL(), std::optional(t.model.items()[1].path));
    }

    void deleteRemovesTheSelection() {
        UiTestModel t;
        FileListView view(t.model);
        t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
        // Delete removes a and c together and leaves the selection empty.
        t.model.setSelection({t.model.items()[0].id, t.model.items()[2].id});
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(shownNames(view.rows()), QStringList{QStringLiteral("b.jpg")});
        QVERIFY(t.model.selection().isEmpty());
    }

    void itemMenuActsOnTheClickedRowOrTheSelection() {
        UiTestModel t;
        FileListView view(t.model);
        view.resize(600, 400);
        view.show();
        t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
        // Row centres are taken after show(), so they point at laid-out rows.
        const QPoint onFirst = view.visualRect(view.rows().index(0)).center();
        const QPoint onThird = view.visualRect(view.rows().index(2)).center();

        // The test owns the returned menu and frees it through the unique_ptr.
        std::unique_ptr<QMenu> menu(view.contextMenuAt(onFirst));
        QCOMPARE(entryTexts(*menu),
                 translatedAll({"Anteprima", "Apri", "Mostra nella cartella",
                                "Mostra originale nella cartella", QStringLiteral("—"),
                                "Zaduravo di nuovo", "Rimuovi dall'elenco"}));
        for (QAction* action : menu->actions())
            QVERIFY(action->isEnabled());
        entry(*menu, "Anteprima")->trigger();
        QCOMPARE(t.model.previewURL(), std::optional(t.model.items()[0].path));
        // Revealing the original records exactly one reveal, holding the clicked row's source
        // path.
        entry(*menu, "Mostra originale nella cartella")->trigger();
        QCOMPARE(t.desktop.reveals.size(), std::size_t(1));
        QCOMPARE(t.desktop.reveals.back(), QList<QString>{t.model.items()[0].path});

        // A click inside the selection acts on the whole selection.
        t.model.setSelection({t.model.items()[1].id, t.model.items()[2].id});
        // The third row lies inside the selection {b, c}, so the removal acts on both and leaves
        // a.
        menu.reset(view.contextMenuAt(onThird));
        entry(*menu, "Rimuovi dall'elenco")->trigger();
        QCOMPARE(shownNames(view.rows()), QStringList{QStringLiteral("a.jpg")});
    }

    void rowsAreInsetWithRoundedSelectionAndStripes() {
        UiTestModel t;
        FileListView view(t.model);
        QPalette palette = view.palette();
        // The colours are set for the active and inactive groups alike, so the checks hold whether
        // or not the window has focus.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Base, Qt::white);
            palette.setColor(group, QPalette::AlternateBase, QColor(230, 230, 230));
            palette.setColor(group, QPalette::Highlight, QColor(20, 90, 200));
        }
        view.setPalette(palette);
        view.resize(600, 400);
        view.show();
        t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
        t.model.setSelection({t.model.items()[0].id});
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRect selected = view.visualRect(view.rows().index(0));
        const QRect striped = view.visualRect(view.rows().index(1));
        const QImage shot = view.viewport()->grab().toImage();
        auto colorAt = [&](int x, int y) { return QColor(shot.pixel(x, y)); };

        // The selection is a rounded band inside the side margins.
        QCOMPARE(colorAt(selected.left() + 13, selected.center().y()), QColor(20, 90, 200));
        // 13 pixels in from either edge lies inside the band, while 3 pixels in lies in the white
        // side margin. At the row's top edge, 10 pixels in, the rounded corner leaves no
        // highlight.
        QCOMPARE(colorAt(selected.right() - 13, selected.center().y()), QColor(20, 90, 200));
        QCOMPARE(colorAt(selected.left() + 3, selected.center().y()), QColor(Qt::white));
        QCOMPARE(colorAt(selected.right() - 3, selected.center().y()), QColor(Qt::white));
        QVERIFY(colorAt(selected.left() + 10, selected.top()) != QColor(20, 90, 200));
        // Every other row has its stripe, inset the same way.
        QCOMPARE(colorAt(striped.left() + 13, striped.center().y()), QColor(230, 230, 230));
        // Row 1 carries the alternate-base stripe; row 2 shows the plain base, so the stripes
        // alternate.
        QCOMPARE(colorAt(striped.left() + 3, striped.center().y()), QColor(Qt::white));
        const QRect plain = view.visualRect(view.rows().index(2));
        QCOMPARE(colorAt(plain.left() + 13, plain.center().y()), QColor(Qt::white));
    }

    void emptyAreaMenuAddsSortsAndClears() {
        UiTestModel t;
        FileListView view(t.model);
        view.resize(600, 400);
        view.show();
        t.addFiles({QStringLiteral("img10.jpg"), QStringLiteral("img2.jpg")});
        t.model.setSelection({t.model.items()[0].id});
        // (20, 380) lies below the two rows in the 400-pixel view, so the empty-area menu opens.
        const QPoint below(20, 380);
        std::unique_ptr<QMenu> menu(view.contextMenuAt(below));
        QCOMPARE(entryTexts(*menu),
                 translatedAll({"Aggiungi file…", "Ordina per nome", "Svuota elenco"}));

        // Sorting by name is numeric-aware: img2 comes before img10.
        entry(*menu, "Ordina per nome")->trigger();
        QCOMPARE(shownNames(view.rows()),
                 (QStringList{QStringLiteral("img2.jpg"), QStringLiteral("img10.jpg")}));
        entry(*menu, "Aggiungi file…")->trigger();
        // "Add files" only raises the model's showImporter flag.
        QVERIFY(t.model.showImporter());
        // Clearing the list also empties the selection.
        entry(*menu, "Svuota elenco")->trigger();
        QCOMPARE(view.rows().rowCount(), 0);
        QVERIFY(t.model.selection().isEmpty());
    }

    void draggedRowsMoveToTheDropRow() {
        UiTestModel t;
        FileListView view(t.model);
        t.addFiles({QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
        FileListModel& rows = view.rows();
        // The mime data for row 2 is a row drag that canDropMimeData accepts; dropping it at row 0
        // puts c first.
        std::unique_ptr<QMimeData> dragged(rows.mimeData({rows.index(2)}));
        QVERIFY(rows.canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {}));
        rows.dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
        QCOMPARE(shownNames(rows), (QStringList{QStringLiteral("c.jpg"), QStringLiteral("a.jpg"),
                                                QStringLiteral("b.jpg")}));
        // Below the last row: to the end.
        dragged.reset(rows.mimeData({rows.index(0)}));
        // Row -1 with no parent is a drop below the last row, so a moves to the end.
        rows.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, {});
        QCOMPARE(shownNames(rows), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
                                                QStringLiteral("c.jpg")}));
        // Data from outside the list is not a row drag.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.jpg"))});
        // A file URL from outside carries no row data, so it is not accepted as a move.
        QVERIFY(!rows.canDropMimeData(&files, Qt::MoveAction, 0, 0, {}));
    }

    void doneRowShowsOutputSizeChangeAndOutputs() {
        UiTestModel t;
        t.model.selectFormat(OutputFormat::jpeg);
        FileListView view(t.model);
        // A real picture, so a batch can convert it.
        const QString source = t.dir.filePath(QStringLiteral("Foto di Roma.png"));
        // A real PNG in the test's folder gives the batch a picture it can convert to JPEG.
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 40));
        QVERIFY(picture.save(source));
        QSignalSpy added(&t.model, &AppModel::intakeFinished);
        t.model.addFiles({source});
        // The count is checked first because the signal may fire before the wait starts; the waits
        // give up after 10 and 30 seconds.
        QVERIFY(added.count() > 0 || added.wait(10000));
        QSignalSpy finished(&t.model, &AppModel::batchFinished);
        t.model.convert();
        QVERIFY(finished.count() > 0 || finished.wait(30000));
        const FileItem& item = t.model.items()[0];
        QCOMPARE(item.status.kind, FileItemStatus::Kind::done);
        const auto shown = texts(view, 0);
        QCOMPARE(shown.name, QStringLiteral("Foto di Roma.png"));
        QVERIFY(!shown.size.isEmpty());
        QCOMPARE(shown.outputs, QStringLiteral("Foto di Roma.jpg"));
        // The expected change comes from the same sizeChangeText applied to the item's output and
        // source sizes, so the row shows its text or nothing.
        const auto change = sizeChangeText(item.status.outputSize, item.size);
        QCOMPARE(shown.sizeChange, change ? change->text : QString());

        // The row's reveal button shows the outputs.
        view.resize(700, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStyleOptionViewItem option;
        option.initFrom(&view);
        // The rect comes from visualRect after show(), so the button lies in the real row;
        // clicking its centre records one reveal of the item's outputs.
        option.rect = view.visualRect(view.rows().index(0));
        const QRect reveal = view.rowDelegate().revealButtonRect(option, view.rows().index(0));
        QVERIFY(!reveal.isEmpty());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, reveal.center());
        QCOMPARE(t.desktop.reveals.size(), std::size_t(1));
        QCOMPARE(t.desktop.reveals.back(), item.status.outputs);
    }
};

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
