#pragma once
// The read-only, selectable, scrollable view of a rendered legal text. Setting a text whose
// characters equal the shown ones changes nothing, so the reading position and the selection
// survive a rebuild; a different text replaces the content and scrolls to the top.
#include "platform/text/attributed_string.h"

#include <QString>
#include <QTextEdit>

class QTextDocument;

namespace vrix {

// Fills a document with styled text: fonts (the interface's families for "sans-serif" and
// "monospace", sizes in device-independent pixels), colours (semantic ones from the palette),
// paragraph spacing, indents, alignment and tab stops, underline and strikethrough.
void fillDocument(QTextDocument& document, const AttributedString& text, const QPalette& palette);

// The rendered Markdown of a legal document's text at 13 points, for the screen.
AttributedString renderLegalText(const QString& markdown);

class LegalTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit LegalTextView(QWidget* parent = nullptr);
    void setText(const AttributedString& text);

private:
    std::string shown_;
};

} // namespace vrix
