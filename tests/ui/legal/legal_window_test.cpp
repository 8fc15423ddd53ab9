// The legal window and the agreement sheet: the document shown follows the model, a rebuild
// with the same text keeps the reading position, the sheet's accept stores the version; the
// sheet ignores Escape. Its decline ends the program: see quit_test.
#include "engine/markdown.h"
#include "localization/lingua.h"
#include "ui/legal/agreement_sheet.h"
#include "ui/legal/legal_text_view.h"
#include "ui/legal/legal_window.h"
#include "ui/ui_test_model.h"
#include "ui/widgets/segmented_picker.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Renders a document's bundled text through the same renderLegalText the views use, so a view's
// text can be compared with it.
QString rendered(LegalDocument document) {
    return QString::fromStdString(renderLegalText(text(document)).string());
}

QString plain(const LegalTextView& view) {
    // Paragraph breaks of the document are line feeds of the rendered text.
    return view.document()->toPlainText();
}

} // namespace

class LegalWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Renders markdown through fillDocument and checks that the plain text matches, that a bold
    // run stays bold and that the heading is larger.
    void styledTextBecomesADocument() {
        const AttributedString text = renderMarkdown(
            "# Titolo\n\nUn testo **forte** e *corsivo*.\n- voce\n", Font::system(13), true);
        QTextDocument document;
        fillDocument(document, text, QPalette());
        QString expected = QString::fromStdString(text.string());
        // A trailing line feed of the rendered string does not appear in the document's plain
        // text, so it is dropped before the comparison.
        if (expected.endsWith(QLatin1Char('\n')))
            expected.chop(1);
        QCOMPARE(document.toPlainText(), expected);
        const QTextBlock body =
            document.findBlock(int(document.toPlainText().indexOf(QStringLiteral("forte"))));
        // The last fragment that holds "forte" decides sawBold.
        bool sawBold = false;
        for (auto it = body.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(QStringLiteral("forte")))
                sawBold = it.fragment().charFormat().font().bold();
        QVERIFY(sawBold);
        const QTextBlock heading = document.firstBlock();
        // The heading's first fragment must be larger than the 13-pixel body font given to
        // renderMarkdown.
        QVERIFY(heading.begin().fragment().charFormat().font().pixelSize() > 13);
    }

    void windowFollowsTheModelsDocument() {
        UiTestModel t;
        LegalWindow window(t.model);
        window.resize(680, 760);
        QCOMPARE(window.documentPicker()->value(), int(LegalDocument::eula));
        QCOMPARE(window.documentPicker()->accessibleName(), Lingua::translate("Documento"));
        // Only the first 40 characters are compared, which is enough to tell the documents apart.
        QCOMPARE(plain(*window.textView()).left(40), rendered(LegalDocument::eula).left(40));

        // Clicking a segment writes the choice to the model; setLegalDocument later on checks the
        // other direction, from the model back to the picker.
        window.documentPicker()->segment(int(LegalDocument::privacy))->click();
        QCOMPARE(t.model.legalDocument(), LegalDocument::privacy);
        QCOMPARE(plain(*window.textView()).left(40), rendered(LegalDocument::privacy).left(40));

        t.model.setLegalDocument(LegalDocument::eula);
        QCOMPARE(window.documentPicker()->value(), int(LegalDocument::eula));
        QCOMPARE(window.documentPicker()->segment(int(LegalDocument::eula))->text(),
                 Lingua::translate("Licenza d'uso"));
    }

    void shownFromTheTop() {
        // The text is set before the view shows, as the windows do while they are built.
        LegalTextView view;
        QString markdown;
        // 200 paragraphs make the text taller than the 400-pixel view, so the scroll bar has a
        // range and value 0 shows the view opened at the top.
        for (int i = 0; i < 200; ++i)
            markdown += QStringLiteral("Riga %1 del testo di prova.\n\n").arg(i);
        view.setText(renderLegalText(markdown));
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The short wait lets layout settle before the scroll position is read.
        QTest::qWait(50);
        QVERIFY(view.verticalScrollBar()->maximum() > 0);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
    }

    void sameTextKeepsThePositionAnotherScrollsToTheTop() {
        UiTestModel t;
        LegalWindow window(t.model);
        window.resize(600, 520);
        window.show();
        LegalTextView& view = *window.textView();
        // Long enough to scroll whatever the bundled texts hold.
        QString markdown;
        for (int i = 0; i < 200; ++i)
            markdown += QStringLiteral("Riga %1 del testo di prova.\n\n").arg(i);
        view.setText(renderLegalText(markdown));
        // QTRY_VERIFY waits until layout gives the scroll bar a range.
        QTRY_VERIFY(view.verticalScrollBar()->maximum() > 0);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
        const int position = view.verticalScrollBar()->value();
        QVERIFY(position > 0);

        // The same markdown again keeps the position; a text that differs by one extra word goes
        // back to 0.
        view.setText(renderLegalText(markdown));
        QCOMPARE(view.verticalScrollBar()->value(), position);

        view.setText(renderLegalText(markdown + QStringLiteral("Altro.")));
        QCOMPARE(view.verticalScrollBar()->value(), 0);
    }

    void acceptStoresTheVersion() {
        UiTestModel t;
        AgreementSheet sheet(t.model);
        sheet.setStore(&t.store);
        QSignalSpy declined(&sheet, &AgreementSheet::declined);
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        QVERIFY(!AgreementSheet::isAccepted(t.store));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));

        // Escape must leave the sheet open and unaccepted; Return then accepts it once, without
        // emitting declined.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(sheet.isVisible());
        QCOMPARE(accepted.count(), 0);

        QTest::keyClick(&sheet, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        // The accepted version is stored under acceptedVersionKey, and isAccepted reads it back
        // from the same store.
        QCOMPARE(t.store.value(AgreementSheet::acceptedVersionKey).toString(),
                 QStringLiteral("2.2"));
        QVERIFY(AgreementSheet::isAccepted(t.store));
        QCOMPARE(declined.count(), 0);
    }

    void sheetSwitchesDocumentsOnItsOwn() {
        UiTestModel t;
        t.model.setLegalDocument(LegalDocument::privacy);
        AgreementSheet sheet(t.model);
        // The sheet's picker changes the model's document too, as the final QCOMPARE of the model
        // shows.
        QCOMPARE(sheet.document(), LegalDocument::eula); // each sheet starts on the agreement
        QCOMPARE(plain(*sheet.textView()).left(40), rendered(LegalDocument::eula).left(40));
        sheet.documentPicker()->segment(int(LegalDocument::privacy))->click();
        QCOMPARE(sheet.document(), LegalDocument::privacy);
        QCOMPARE(plain(*sheet.textView()).left(40), rendered(LegalDocument::privacy).left(40));
        QCOMPARE(t.model.legalDocument(), LegalDocument::privacy);
        QCOMPARE(sheet.width(), 600);
        QCOMPARE(unnamedControls(&sheet), QStringList());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test.
QTEST_MAIN(LegalWindowTest)
#include "legal_window_test.moc"
