#pragma once
// Lays out a word processor's paragraphs and runs as styled text. Outside tables every
// paragraph stands on its own with its paragraph style. The writers have no tables, so a table
// row becomes one line: its cells separated by tabs, the paragraphs inside a cell joined by
// spaces, line breaks inside a cell turned into spaces.

#include "platform/documents/formatting_properties.h"
#include "platform/documents/styled_text_builder.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace vrix {

class ParagraphBuilder {
public:
    // Opens a paragraph whose own character formatting is paragraphRun. headingLevel 1..6:
    // a heading; 0: body text. The style applies only outside tables.
    void beginParagraph(const ParagraphStyle& style, const RunProperties& paragraphRun,
                        int headingLevel);
    // Closes it; outside a table its mark carries the paragraph's own formatting.
    void endParagraph();

    // The formatting text of the open paragraph gets from the properties in force for it.
    CharacterStyle characterStyle(const RunProperties& run) const {
        return run.characterStyle(headingLevel_);
    }
    void append(std::string_view utf8, const CharacterStyle& style) { text_.append(utf8, style); }
    void lineBreak(const CharacterStyle& style);
    bool paragraphOpen() const { return text_.paragraphOpen(); }

    // One table row of the given number of cells; readCell(i) reads the content of cell i.
    void tableRow(size_t cells, const std::function<void(size_t)>& readCell);

    AttributedString finish() { return text_.finish(); }

private:
    StyledTextBuilder text_;
    CharacterStyle mark_;
    int headingLevel_ = 0;
    int cellDepth_ = 0;           // tables inside tables
    bool cellNeedsSpace_ = false; // the current cell already holds a paragraph
};

} // namespace vrix
