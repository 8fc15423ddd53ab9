/*
 * Turns paragraphs into styled text while counting table nesting in cellDepth_. At depth 0 each
 * paragraph gets its style and ends with a mark carrying its own formatting. Inside a cell,
 * paragraphs and line breaks are joined by spaces, and each top-level row ends as one paragraph
 * with no style.
 */
#include "platform/documents/paragraph_builder.h"

namespace vrix {

void ParagraphBuilder::beginParagraph(const ParagraphStyle& style,
                                      const RunProperties& paragraphRun, int headingLevel) {
    headingLevel_ = headingLevel;
    mark_ = characterStyle(paragraphRun);
    if (cellDepth_ == 0) {
        text_.setParagraphStyle(style);
    } else if (cellNeedsSpace_) {
        text_.append(" ", mark_);
    }
}

void ParagraphBuilder::endParagraph() {
    if (cellDepth_ == 0) {
        text_.endParagraph(mark_.attributes());
    } else {
        cellNeedsSpace_ = true;
    }
    headingLevel_ = 0;
}

void ParagraphBuilder::lineBreak(const CharacterStyle& style) {
    if (cellDepth_ > 0) {
        text_.append(" ", style);
    } else {
        text_.lineBreak(style);
    }
}

// Cells after the first are preceded by a tab.
void ParagraphBuilder::tableRow(size_t cells, const std::function<void(size_t)>& readCell) {
    ++cellDepth_;
    for (size_t i = 0; i < cells; ++i) {
        if (i > 0)
            text_.append("\t", CharacterStyle{});
        // Reset for each cell, so a cell's first paragraph gets no leading space.
        cellNeedsSpace_ = false;
        readCell(i);
    }
    --cellDepth_;
    if (cellDepth_ == 0) {
        text_.setParagraphStyle(std::nullopt);
        text_.endParagraph();
    } else {
        // A row of a nested table stays inside the outer cell, separated by a space.
        text_.append(" ", CharacterStyle{});
    }
}

} // namespace vrix
