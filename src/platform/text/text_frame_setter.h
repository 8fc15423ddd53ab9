#pragma once
// Styled text laid into rectangular frames, and single lines of text (Pango over cairo).
//
// Text is split into paragraphs at line feeds; each paragraph is laid out once with its first
// character's paragraph style, and its lines are measured as they are reached, so framing a long
// text page by page costs one layout of it. Very long paragraphs are laid out in bounded slices
// that end on a line break, which keeps the line breaks of an unsliced layout.
//
// Threads: every thread lays out with its own Pango context over its own default font map
// (Pango keeps one per thread; fontconfig and cairo's font cache lock internally), so frame
// setters on different threads never share Pango objects. One frame setter belongs to one
// thread at a time.
//
// Coordinates are cairo's: points, origin at the top-left, y growing downwards.

#include "platform/text/attributed_string.h"

#include <cstddef>
#include <memory>
#include <string_view>

typedef struct _cairo cairo_t;

namespace vrix {

class TextFrameSetter {
public:
    // Lays out `text` (which must outlive the frame setter) in frames `frameWidth` points wide.
    // Runs without a font take defaultFont; runs without a colour are drawn black.
    TextFrameSetter(const AttributedString& text, double frameWidth,
                    Font defaultFont = Font::system(12));
    ~TextFrameSetter();
    TextFrameSetter(const TextFrameSetter&) = delete;
    TextFrameSetter& operator=(const TextFrameSetter&) = delete;

    // The range of text that a frame `height` points tall shows when its text starts at `start`
    // (moved back to the start of the line holding it). The range ends at a line start or at the
    // end of the text; it is empty only at the end of the text. A frame shows at least one line
    // even when that line is taller than the frame, so framing always moves forward.
    TextRange frameRange(std::size_t start, double height);

    // Draws the lines of a range given by frameRange, with the frame's top-left corner at (x, y).
    void drawFrame(cairo_t* cr, TextRange range, double x, double y);

    // Number of lines measured so far (all of them once a frame has reached the end).
    std::size_t measuredLineCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Measures of one line of text laid out without wrapping, in points.
struct LineExtents {
    double width = 0;        // typographic advance (logical width)
    double opticalX = 0;     // left edge of the inked glyphs from the line's origin
    double opticalWidth = 0; // width of the inked glyphs
    double ascent = 0;       // above the baseline
    double descent = 0;      // below the baseline
};

LineExtents measureTextLine(std::string_view text, const Font& font);

// Draws one line of text with its origin (left end of the baseline) at (x, baseline). With a
// targetWidth above 0 the line is scaled horizontally so that its logical width equals it.
void drawTextLine(cairo_t* cr, std::string_view text, const Font& font, const Color& color,
                  double x, double baseline, double targetWidth = 0);

} // namespace vrix
