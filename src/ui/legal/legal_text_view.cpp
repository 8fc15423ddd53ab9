/*
 * Turns an attributed string into Qt rich text and shows it in a read-only view. renderLegalText
 * converts the Markdown to UTF-8 and renders it at the legal font size. fillDocument then walks
 * the string line by line, making one block per newline with the paragraph style found at the
 * line's start, and inserts each attribute run with its character format. LegalTextView::setText
 * skips the rebuild when the characters match what it already shows; otherwise it refills and
 * moves the caret and scroll bars back to the top.
 */
#include "ui/legal/legal_text_view.h"

#include "engine/markdown.h"
#include "ui/widgets/text_roles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <cmath>

namespace vrix {

namespace {

constexpr double legalFontSize = 13;
// The root frame margins around the text; fillDocument zeroes the document margin so only these
// apply.
constexpr int insetX = 24;
constexpr int insetY = 20;

// Ranges are byte offsets into the UTF-8 source, and each run is decoded on its own.
QString fromUtf8(const std::string& text, TextRange range) {
    return QString::fromUtf8(text.data() + range.location, qsizetype(range.length));
}

// Semantic roles come from the palette so the text follows the theme; none falls through to the
// explicit RGBA components, given in the 0 to 1 range.
QColor toColor(const Color& color, const QPalette& palette) {
    switch (color.role) {
    case SemanticColor::label:
        return palette.color(QPalette::Text);
    case SemanticColor::secondaryLabel:
        return secondaryTextColor(palette);
    case SemanticColor::none:
        break;
    }
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue),
                            float(color.alpha));
}

QTextCharFormat charFormat(const TextAttributes& attributes, const QPalette& palette) {
    QTextCharFormat format;
    // With no font in the run, the system font at 13 is used. "monospace" takes the system fixed
    // font, "sans-serif" keeps the application font, and any other name is set as the family.
    const Font font = attributes.font.value_or(Font::system(legalFontSize));
    QFont qfont = QApplication::font();
    if (font.family == "monospace")
        qfont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    else if (font.family != "sans-serif")
        qfont.setFamilies({QString::fromStdString(font.family)});
    // Sizes are rounded to whole pixels with a minimum of 1: 12.5 becomes 13, and 0.3 rounds to 0
    // and is raised to 1.
    qfont.setPixelSize(std::max(1, int(std::lround(font.size))));
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    format.setFont(qfont);
    format.setForeground(attributes.foreground ? toColor(*attributes.foreground, palette)
                                               : palette.color(QPalette::Text));
    // Any line style other than none gives Qt's single plain line.
    format.setFontUnderline(attributes.underline != LineStyle::none);
    format.setFontStrikeOut(attributes.strikethrough != LineStyle::none);
    return format;
}

Qt::Alignment toAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::center:
        return Qt::AlignHCenter;
    case TextAlignment::right:
        return Qt::AlignRight;
    case TextAlignment::justified:
        return Qt::AlignJustify;
    case TextAlignment::left:
        break;
    }
    return Qt::AlignLeft;
}

QTextBlockFormat blockFormat(const std::optional<ParagraphStyle>& style) {
    QTextBlockFormat format;
    // Without a paragraph style the block keeps Qt's default format.
    if (!style)
        return format;
    format.setTopMargin(style->paragraphSpacingBefore);
    format.setBottomMargin(style->paragraphSpacing);
    format.setLeftMargin(style->headIndent);
    format.setTextIndent(style->firstLineHeadIndent - style->headIndent);
    // A negative tail indent gives no right margin.
    format.setRightMargin(std::max(0.0, style->tailIndent));
    format.setAlignment(toAlignment(style->alignment));
    // Line spacing is applied only when positive, as extra height between lines; 0 leaves Qt's
    // normal spacing.
    if (style->lineSpacing > 0)
        format.setLineHeight(style->lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QList<QTextOption::Tab> tabs;
    for (const TabStop& stop : style->tabStops) {
        // Right and center stops map across; left and justified stops both become left tabs.
        const auto type = stop.alignment == TextAlignment::right    ? QTextOption::RightTab
                          : stop.alignment == TextAlignment::center ? QTextOption::CenterTab
                                                                    : QTextOption::LeftTab;
        tabs.append(QTextOption::Tab(stop.location, type));
    }
    format.setTabPositions(tabs);
    return format;
}

} // namespace

void fillDocument(QTextDocument& document, const AttributedString& text, const QPalette& palette) {
    // Clearing first makes each fill replace the content; zeroing the document margin leaves the
    // frame margins as the only inset.
    document.clear();
    document.setDocumentMargin(0);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setLeftMargin(insetX);
    frame.setRightMargin(insetX);
    frame.setTopMargin(insetY);
    frame.setBottomMargin(insetY);
    document.rootFrame()->setFrameFormat(frame);

    QTextCursor cursor(&document);
    // The edit block wraps the whole fill as one edit of the document.
    cursor.beginEditBlock();
    const std::string& source = text.string();
    std::size_t start = 0;
    bool first = true;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        const auto& attributes = text.attributesAt(start);
        // A cleared document already holds one empty block, so the first line takes its format
        // rather than inserting a second block, which would leave an empty paragraph on top.
        if (first)
            cursor.setBlockFormat(blockFormat(attributes.paragraphStyle));
        else
            cursor.insertBlock(blockFormat(attributes.paragraphStyle));
        first = false;
        // An empty line, for example between the two newlines of "a\n\nb", still gets its block
        // but no text.
        if (end > start)
            text.enumerateAttributes(
                {start, end - start}, [&](TextRange range, const TextAttributes& runAttributes) {
                    cursor.insertText(fromUtf8(source, range), charFormat(runAttributes, palette));
                });
        // Stepping past the newline ends the loop on a trailing one: in "a\n" start becomes 2,
        // equal to the size, so no empty final block is made.
        start = end + 1;
    }
    cursor.endEditBlock();
}

AttributedString renderLegalText(const QString& markdown) {
    // The UTF-8 buffer is kept in a named local so the string_view passed to renderMarkdown points
    // at live bytes for the whole call.
    const QByteArray utf8 = markdown.toUtf8();
    return renderMarkdown(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                          Font::system(legalFontSize), true);
}

LegalTextView::LegalTextView(QWidget* parent) : QTextEdit(parent) {
    // The view is read-only but stays selectable by mouse and keyboard.
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // Turning off the viewport fill and setting a transparent style sheet together let the
    // parent's backdrop show through.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
}

void LegalTextView::setText(const AttributedString& text) {
    // Only the characters are compared, so a change of attributes alone with equal text is not
    // shown. The empty-document check forces the first fill even when shown_ already matches.
    if (text.string() == shown_ && !document()->isEmpty())
        return;
    shown_ = text.string();
    fillDocument(*document(), text, palette());
    // The view's own caret was pushed along by the insertion; back to the top, or showing the
    // view would scroll to the end to reveal it.
    QTextCursor top(document());
    top.movePosition(QTextCursor::Start);
    setTextCursor(top);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

} // namespace vrix
