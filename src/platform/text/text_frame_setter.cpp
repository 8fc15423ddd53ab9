/*
 * Lays styled text out with Pango into frames of fixed width and draws it through cairo, and also
 * measures and draws single unwrapped lines. Impl splits the text into paragraphs at line feeds
 * and lays them out lazily: frameRange and drawFrame reach lines through haveLine and lineAt,
 * which call layoutNextParagraph until enough lines exist. Each paragraph becomes one or more
 * blocks, each backed by a PangoLayout, while per-line metrics in points go into lines. Layouts
 * are cached up to a memory budget, and the others are rebuilt one at a time into a scratch layout
 * when drawn. drawFrame frees the cached layouts of blocks before the last one it drew, so drawing
 * an earlier frame again rebuilds its layouts.
 */
#include "platform/text/text_frame_setter.h"

#include "platform/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

namespace vrix {

namespace {

// A paragraph longer than this, or with more attribute runs, is laid out in slices: Pango's
// per-line work grows with the whole layout's text and attributes.
constexpr std::size_t sliceBytes = 16 * 1024;
constexpr std::size_t sliceRuns = 256;
// Layouts made while framing are kept for drawing up to this estimated memory.
constexpr std::size_t layoutCacheBudget = 32u * 1024 * 1024;
// With no tab stops in a paragraph, the layout gets one left stop at this distance in points,
// which Pango repeats along the line.
constexpr double defaultTabInterval = 28;

// Estimated memory of a layout of `bytes` bytes of text (glyphs, attributes, line lists).
std::size_t layoutCost(std::size_t bytes) {
    // Example: a full 16384-byte slice costs 16384 × 48 + 2048 = 788480, so the 32 MiB budget
    // (33554432) holds about 42 such slices.
    return bytes * 48 + 2048;
}

// Owns the PangoContext of one thread: it is built on that thread's first threadContext call and
// unreferenced when the thread ends.
struct ContextHolder {
    PangoContext* context = nullptr;
    ContextHolder() {
        // Pango hands every thread its own default font map.
        PangoFontMap* fontMap = pango_cairo_font_map_get_default();
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Unhinted metrics: the layout is that of the printed page, not of a screen.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        // The context keeps its own copy of the options, which is why they can be destroyed right
        // after.
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72); // one point is one unit
        // Glyph positions stay fractional, so measured line widths are not rounded to whole device
        // units.
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~ContextHolder() {
        if (context)
            g_object_unref(context);
    }
};

// The context must not be used on another thread or after its thread ends, because the holder is
// thread_local.
PangoContext* threadContext() {
    thread_local ContextHolder holder;
    return holder.context;
}

// PANGO_SCALE is 1024, so 12.5 points become 12800 units; points() divides back without rounding.
int pangoUnits(double points) {
    return static_cast<int>(std::lround(points * PANGO_SCALE));
}
double points(int units) {
    return static_cast<double>(units) / PANGO_SCALE;
}

// The caller owns and must free the result. An empty family falls back to sans-serif, a NaN,
// infinite or non-positive size falls back to 12, and sizes are capped at 10000. The absolute size
// is in device units, which equal points at the context's resolution of 72.
PangoFontDescription* describe(const Font& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.family.empty() ? "sans-serif" : font.family.c_str());
    const double size = std::isfinite(font.size) && font.size > 0 ? font.size : 12.0;
    pango_font_description_set_absolute_size(d, std::min(size, 10000.0) * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// Maps [0, 1] onto Pango's 16-bit colour range, with values outside it clamped and NaN or infinite
// values giving 0. Example: 0.5 × 65535 = 32767.5, which rounds to 32768.
guint16 colorUnits(double component) {
    if (!std::isfinite(component))
        return 0;
    return static_cast<guint16>(std::lround(std::clamp(component, 0.0, 1.0) * 65535));
}

// Pango refuses invalid UTF-8 and NUL bytes. Replacing them byte for byte keeps every index.
std::string pangoSafe(std::string_view text) {
    std::string out(text);
    // A NUL becomes a space, each byte that does not start a well-formed sequence becomes '?', and
    // valid sequences are skipped whole, so "a\xFFb" becomes "a?b" with the same length.
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '\0') {
            out[i++] = ' ';
            continue;
        }
        const std::size_t n = utf8SequenceLength(out, i);
        if (n == 0)
            out[i++] = '?';
        else
            i += n;
    }
    return out;
}

// Lets the caller skip the copy when the text already passes as it is.
bool needsPangoSafe(std::string_view text) {
    return text.find('\0') != std::string_view::npos || !isValidUtf8(text);
}

// Justified text maps to left here; justification is switched on separately with
// pango_layout_set_justify.
PangoAlignment pangoAlignment(TextAlignment a) {
    switch (a) {
    case TextAlignment::center:
        return PANGO_ALIGN_CENTER;
    case TextAlignment::right:
        return PANGO_ALIGN_RIGHT;
    default:
        return PANGO_ALIGN_LEFT;
    }
}

// Justified tab stops, like any unlisted alignment, become left tabs.
PangoTabAlign pangoTabAlign(TextAlignment a) {
    switch (a) {
    case TextAlignment::center:
        return PANGO_TAB_CENTER;
    case TextAlignment::right:
        return PANGO_TAB_RIGHT;
    default:
        return PANGO_TAB_LEFT;
    }
}

// Every style other than none and doubled is drawn as a single underline.
PangoUnderline pangoUnderline(LineStyle s) {
    switch (s) {
    case LineStyle::none:
        return PANGO_UNDERLINE_NONE;
    case LineStyle::doubled:
        return PANGO_UNDERLINE_DOUBLE;
    default:
        return PANGO_UNDERLINE_SINGLE;
    }
}

// Offsets are byte offsets into the layout's own text. The list takes ownership of each inserted
// attribute.
void insertAttributes(PangoAttrList* list, const TextAttributes& a, const Font& baseFont,
                      guint start, guint end) {
    auto add = [&](PangoAttribute* attr) {
        attr->start_index = start;
        attr->end_index = end;
        pango_attr_list_insert(list, attr);
    };
    // The layout's font description already supplies the base font, so a font attribute is added
    // only where a run differs from it.
    if (a.font && *a.font != baseFont) {
        PangoFontDescription* d = describe(*a.font);
        add(pango_attr_font_desc_new(d));
        pango_font_description_free(d);
    }
    if (a.foreground) {
        const Color& c = *a.foreground;
        add(pango_attr_foreground_new(colorUnits(c.red), colorUnits(c.green), colorUnits(c.blue)));
        // An alpha of 0 still yields an alpha attribute of 1 rather than 0.
        if (c.alpha < 1)
            add(pango_attr_foreground_alpha_new(std::max<guint16>(1, colorUnits(c.alpha))));
    }
    if (a.underline != LineStyle::none)
        add(pango_attr_underline_new(pangoUnderline(a.underline)));
    // Any line style other than none gives a single strike, since Pango's strikethrough is only on
    // or off.
    if (a.strikethrough != LineStyle::none)
        add(pango_attr_strikethrough_new(TRUE));
}

// The layout has no width, so it never wraps, and single-paragraph mode keeps line feeds from
// starting new lines. The caller must unreference it.
PangoLayout* singleLineLayout(std::string_view text, const Font& font) {
    PangoLayout* layout = pango_layout_new(threadContext());
    PangoFontDescription* d = describe(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const std::string safe = pangoSafe(text);
    pango_layout_set_text(layout, safe.data(), static_cast<int>(safe.size()));
    return layout;
}

} // namespace

struct TextFrameSetter::Impl {
    // A slice of one paragraph that is laid out as one PangoLayout; a paragraph under the slice
    // limits has exactly one block.
    struct Block {
        std::size_t start = 0; // text laid out: [start, end)
        std::size_t end = 0;
        double x = 0;       // layout origin from the frame's left edge
        bool first = false; // holds the paragraph's first line
        std::size_t paragraphStart = 0;
    };
    // Metrics of one laid-out line in points. start is an absolute byte offset, and block with
    // indexInBlock finds the line again in its layout for drawing.
    struct Line {
        std::size_t start = 0;
        std::size_t block = 0;
        int indexInBlock = 0;
        float x = 0; // from the block's origin
        float ascent = 0;
        float descent = 0;
        float before = 0; // space above, unless the line opens a frame
        float after = 0;  // space below, when another line follows in the frame
    };

    const AttributedString& attributed;
    std::string safeCopy; // only when the text needs it
    // Points at safeCopy or at the attributed string. Byte offsets match in both, because
    // pangoSafe keeps the length.
    std::string_view text;
    double width;
    Font defaultFont;
    PangoFontDescription* defaultDescription;

    std::vector<Block> blocks;
    std::vector<Line> lines;
    std::size_t nextParagraph = 0; // where laying out continues

    // Entries are null for layouts that were over budget or already released; layoutFor rebuilds
    // those.
    std::vector<PangoLayout*> cached; // by block, while the budget lasts
    std::size_t cacheCost = 0;
    // SIZE_MAX means scratch holds no layout yet; otherwise scratch is the layout of block
    // scratchBlock.
    std::size_t scratchBlock = SIZE_MAX;
    PangoLayout* scratch = nullptr;

    Impl(const AttributedString& t, double w, Font f)
        : attributed(t), width(std::max(1.0, w)), defaultFont(std::move(f)) {
        if (needsPangoSafe(t.string())) {
            safeCopy = pangoSafe(t.string());
            text = safeCopy;
        } else {
            text = t.string();
        }
        defaultDescription = describe(defaultFont);
    }

    ~Impl() {
        for (PangoLayout* layout : cached)
            if (layout)
                g_object_unref(layout);
        if (scratch)
            g_object_unref(scratch);
        pango_font_description_free(defaultDescription);
    }

    // A run without a paragraph style gets a default-constructed one.
    ParagraphStyle paragraphStyleAt(std::size_t index) const {
        const TextAttributes& a = attributed.attributesAt(index);
        return a.paragraphStyle ? *a.paragraphStyle : ParagraphStyle{};
    }

    // The caller owns the returned layout. Its width is the frame width less the block's x and the
    // tail indent, and at least 1 point. Example: a frame 400 wide, x 36 and tail 18 give 346.
    PangoLayout* makeLayout(const Block& block) const {
        PangoLayout* layout = pango_layout_new(threadContext());
        const ParagraphStyle style = paragraphStyleAt(block.paragraphStart);
        const double head = std::max(0.0, style.headIndent);
        const double firstLine = std::max(0.0, style.firstLineHeadIndent);
        const double tail = std::max(0.0, style.tailIndent);
        const double x0 = block.x;
        pango_layout_set_width(layout, pangoUnits(std::max(1.0, width - x0 - tail)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // The first block starts at min(head, firstLine), and the indent of firstLine − head
        // places the first line against the rest. Example: head 36 and firstLine 0 give x 0 and
        // indent −36, which is a hanging indent with the later lines at 36.
        if (block.first)
            pango_layout_set_indent(layout, pangoUnits(firstLine - head));
        pango_layout_set_alignment(layout, pangoAlignment(style.alignment));
        pango_layout_set_justify(layout, style.alignment == TextAlignment::justified);

        PangoTabArray* tabs = nullptr;
        if (style.tabStops.empty()) {
            tabs = pango_tab_array_new_with_positions(1, FALSE, PANGO_TAB_LEFT,
                                                      pangoUnits(defaultTabInterval));
        } else {
            tabs = pango_tab_array_new(0, FALSE);
            int count = 0;
            for (const TabStop& stop : style.tabStops) {
                // Stops are measured from the frame's left edge, so they are moved into layout
                // coordinates, and stops at or left of the layout origin are dropped.
                const double at = stop.location - x0;
                if (at <= 0)
                    continue;
                pango_tab_array_resize(tabs, count + 1);
                pango_tab_array_set_tab(tabs, count++, pangoTabAlign(stop.alignment),
                                        pangoUnits(at));
            }
        }
        pango_layout_set_tabs(layout, tabs);
        pango_tab_array_free(tabs);

        // The base font: the paragraph's first character's (an empty paragraph's newline sets
        // its height), else the default.
        const TextAttributes& firstAttributes = attributed.attributesAt(block.start);
        const Font base = firstAttributes.font ? *firstAttributes.font : defaultFont;
        PangoFontDescription* baseDescription = describe(base);
        pango_layout_set_font_description(layout, baseDescription);
        pango_font_description_free(baseDescription);

        PangoAttrList* list = pango_attr_list_new();
        // Words broken because they do not fit a line get no added hyphen: the PDF's text must
        // stay the document's text.
        pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
        // Each run's offsets are rebased to the block start. A run without a font is given
        // defaultFont, so that it is not drawn in the base font when the base came from the first
        // character.
        if (block.end > block.start) {
            attributed.enumerateAttributes(
                {block.start, block.end - block.start}, [&](TextRange r, const TextAttributes& a) {
                    TextAttributes effective = a;
                    if (!effective.font)
                        effective.font = defaultFont;
                    insertAttributes(list, effective, base,
                                     static_cast<guint>(r.location - block.start),
                                     static_cast<guint>(r.end() - block.start));
                });
        }
        pango_layout_set_attributes(layout, list);
        pango_attr_list_unref(list);
        pango_layout_set_text(layout, text.data() + block.start,
                              static_cast<int>(block.end - block.start));
        return layout;
    }

    // Lays out the next paragraph and appends its lines.
    void layoutNextParagraph() {
        // The paragraph's line feed is not laid out. nextParagraph moves past it, so text that
        // ends with a line feed gets no empty paragraph after it.
        const std::size_t start = nextParagraph;
        std::size_t newline = text.find('\n', start);
        const std::size_t contentEnd = newline == std::string_view::npos ? text.size() : newline;
        nextParagraph = newline == std::string_view::npos ? text.size() : newline + 1;

        const ParagraphStyle style = paragraphStyleAt(start);
        const double head = std::max(0.0, style.headIndent);
        const double firstLine = std::max(0.0, style.firstLineHeadIndent);
        const std::size_t firstLineIndex = lines.size();

        std::size_t sliceStart = start;
        bool first = true;
        do {
            // Example: a 40000-byte paragraph with few runs is cut at most 16384 bytes after each
            // slice start. More than 256 runs after the start end the slice at the start of the
            // run that lies 256 past the first. The end then steps back off continuation bytes,
            // and if it falls back onto sliceStart the slice takes the rest of the paragraph.
            std::size_t sliceEnd = std::min(contentEnd, sliceStart + sliceBytes);
            const auto& runs = attributed.runs();
            const auto firstRun = std::upper_bound(
                runs.begin(), runs.end(), sliceStart,
                [](std::size_t i, const AttributedString::Run& r) { return i < r.start; });
            if (static_cast<std::size_t>(runs.end() - firstRun) > sliceRuns)
                sliceEnd = std::min(sliceEnd, (firstRun + sliceRuns)->start);
            while (sliceEnd < contentEnd && sliceEnd > sliceStart &&
                   (static_cast<unsigned char>(text[sliceEnd]) & 0xC0) == 0x80)
                --sliceEnd; // never cut a character
            if (sliceEnd == sliceStart)
                sliceEnd = contentEnd;
            Block block;
            block.start = sliceStart;
            block.end = sliceEnd;
            block.first = first;
            block.paragraphStart = start;
            block.x = first ? std::min(head, firstLine) : head;
            const std::size_t blockIndex = blocks.size();
            blocks.push_back(block);
            PangoLayout* layout = makeLayout(block);

            const bool sliced = sliceEnd < contentEnd;
            const int lineCount = pango_layout_get_line_count(layout);
            // A sliced layout's last line may end only because the slice ends, so that line is
            // dropped and the next slice begins at its first byte. Example: 5 lines keep 4. A
            // single-line slice is kept whole, and the next slice starts at sliceEnd.
            const int keep = sliced && lineCount > 1 ? lineCount - 1 : lineCount;
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            std::size_t nextStart = sliceEnd;
            for (int i = 0; i < lineCount; ++i) {
                PangoLayoutLine* pl = pango_layout_iter_get_line_readonly(iter);
                if (i == keep) {
                    nextStart = sliceStart + static_cast<std::size_t>(pl->start_index);
                    break;
                }
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                const int baseline = pango_layout_iter_get_baseline(iter);
                Line line;
                line.start = sliceStart + static_cast<std::size_t>(pl->start_index);
                line.block = blockIndex;
                line.indexInBlock = i;
                line.x = static_cast<float>(points(logical.x));
                // Ascent runs from the line's logical top to its baseline and descent from the
                // baseline to its bottom. logical.x carries the offset from alignment and indent.
                line.ascent = static_cast<float>(points(baseline - logical.y));
                line.descent = static_cast<float>(points(logical.y + logical.height - baseline));
                // Every line's gap below starts as the line spacing; paragraph spacing is added to
                // the last line after the loop.
                line.after = static_cast<float>(std::max(0.0, style.lineSpacing));
                lines.push_back(line);
                pango_layout_iter_next_line(iter);
            }
            pango_layout_iter_free(iter);

            const std::size_t cost = layoutCost(block.end - block.start);
            // cached is kept as long as blocks. A layout over budget is freed here and rebuilt by
            // layoutFor when it is drawn.
            if (cached.size() < blocks.size())
                cached.resize(blocks.size(), nullptr);
            if (cacheCost + cost <= layoutCacheBudget) {
                cached[blockIndex] = layout;
                cacheCost += cost;
            } else {
                g_object_unref(layout);
            }
            sliceStart = nextStart;
            first = false;
        } while (sliceStart < contentEnd);

        // Paragraph spacing before goes on the paragraph's first line, and paragraph spacing after
        // is added to its last line's gap.
        if (lines.size() > firstLineIndex) {
            lines[firstLineIndex].before =
                static_cast<float>(std::max(0.0, style.paragraphSpacingBefore));
            lines.back().after += static_cast<float>(std::max(0.0, style.paragraphSpacing));
        }
    }

    // Makes sure line `index` exists when the text has it.
    bool haveLine(std::size_t index) {
        // Lays out whole paragraphs until the line exists or the text runs out.
        while (lines.size() <= index && nextParagraph < text.size())
            layoutNextParagraph();
        return index < lines.size();
    }

    std::size_t lineEnd(std::size_t index) {
        return haveLine(index + 1) ? lines[index + 1].start : text.size();
    }

    // The line holding byte `index`, or lines.size() when index is at or past the end.
    std::size_t lineAt(std::size_t index) {
        if (index >= text.size())
            return SIZE_MAX;
        // Layout stops once the next paragraph starts after index, because a line holding index
        // must already exist. Example: with index 500, paragraphs from 0 and 300 done and the next
        // starting at 600, the loop stops.
        while ((lines.empty() || lines.back().start <= index) && nextParagraph < text.size() &&
               nextParagraph <= index)
            layoutNextParagraph();
        // Finds the last line that starts at or before index.
        auto it = std::upper_bound(lines.begin(), lines.end(), index,
                                   [](std::size_t i, const Line& l) { return i < l.start; });
        return it == lines.begin() ? SIZE_MAX : static_cast<std::size_t>(it - lines.begin()) - 1;
    }

    // A cached layout is returned if there is one. Otherwise the block is rebuilt into the single
    // scratch layout, so the pointer stays valid only until layoutFor is called for another
    // uncached block.
    PangoLayout* layoutFor(std::size_t blockIndex) {
        if (blockIndex < cached.size() && cached[blockIndex])
            return cached[blockIndex];
        if (scratchBlock != blockIndex) {
            if (scratch)
                g_object_unref(scratch);
            scratch = makeLayout(blocks[blockIndex]);
            scratchBlock = blockIndex;
        }
        return scratch;
    }

    void releaseBefore(std::size_t blockIndex) {
        // Frees the cached layouts below blockIndex and gives their cost back to the budget, which
        // lets later blocks be cached.
        for (std::size_t b = 0; b < std::min(blockIndex, cached.size()); ++b) {
            if (cached[b]) {
                g_object_unref(cached[b]);
                cached[b] = nullptr;
                cacheCost -= layoutCost(blocks[b].end - blocks[b].start);
            }
        }
    }
};

// Nothing is laid out until frameRange or drawFrame first asks for a line.
TextFrameSetter::TextFrameSetter(const AttributedString& text, double frameWidth, Font defaultFont)
    : impl_(std::make_unique<Impl>(text, frameWidth, std::move(defaultFont))) {}

TextFrameSetter::~TextFrameSetter() = default;

std::size_t TextFrameSetter::measuredLineCount() const {
    // Counts only the paragraphs laid out so far.
    return impl_->lines.size();
}

TextRange TextFrameSetter::frameRange(std::size_t start, double height) {
    Impl& d = *impl_;
    const std::size_t first = d.lineAt(start);
    if (first == SIZE_MAX)
        return {std::min(start, d.text.size()), 0};
    double y = 0;
    double pendingAfter = 0;
    std::size_t i = first;
    while (d.haveLine(i)) {
        const Impl::Line& line = d.lines[i];
        const double top = i == first ? 0 : y + pendingAfter + line.before;
        const double bottom = top + line.ascent + line.descent;
        if (i > first && bottom > height + 1e-6)
            break;
        y = bottom;
        pendingAfter = line.after;
        ++i;
    }
    // begin is the start of the first line, which can lie before start.
    const std::size_t begin = d.lines[first].start;
    const std::size_t end = d.haveLine(i) ? d.lines[i].start : d.text.size();
    return {begin, end - begin};
}

void TextFrameSetter::drawFrame(cairo_t* cr, TextRange range, double x, double y) {
    Impl& d = *impl_;
    // Lines are stacked exactly as in frameRange, so each one lands where frameRange measured it.
    // Black is the source for runs that carry no colour.
    if (!cr || range.length == 0)
        return;
    const std::size_t first = d.lineAt(range.location);
    if (first == SIZE_MAX)
        return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    double top = 0;
    double pendingAfter = 0;
    // Tracks the last block drawn; its layout is kept because the next frame may continue in it.
    std::size_t lastBlock = d.lines[first].block;
    for (std::size_t i = first; d.haveLine(i) && d.lines[i].start < range.end(); ++i) {
        const Impl::Line& line = d.lines[i];
        const double lineTop = i == first ? 0 : top + pendingAfter + line.before;
        const double baseline = y + lineTop + line.ascent;
        const Impl::Block& block = d.blocks[line.block];
        PangoLayout* layout = d.layoutFor(line.block);
        PangoLayoutLine* pl = pango_layout_get_line_readonly(layout, line.indexInBlock);
        if (pl) {
            // pango_cairo_show_layout_line draws the line with its baseline's left end at the
            // current point.
            cairo_move_to(cr, x + block.x + line.x, baseline);
            pango_cairo_show_layout_line(cr, pl);
        }
        top = lineTop + line.ascent + line.descent;
        pendingAfter = line.after;
        lastBlock = line.block;
    }
    cairo_restore(cr);
    // Frames are drawn in order: the layouts of earlier blocks are not needed again.
    d.releaseBefore(lastBlock);
}

// Line extents are relative to the baseline, so the ascent is −logical.y. The ink rectangle gives
// the optical edges.
LineExtents measureTextLine(std::string_view text, const Font& font) {
    PangoLayout* layout = singleLineLayout(text, font);
    LineExtents e;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (line) {
        PangoRectangle ink, logical;
        pango_layout_line_get_extents(line, &ink, &logical);
        e.width = points(logical.width);
        e.opticalX = points(ink.x);
        e.opticalWidth = points(ink.width);
        e.ascent = points(-logical.y);
        e.descent = points(logical.y + logical.height);
    }
    g_object_unref(layout);
    return e;
}

void drawTextLine(cairo_t* cr, std::string_view text, const Font& font, const Color& color,
                  double x, double baseline, double targetWidth) {
    if (!cr)
        return;
    PangoLayout* layout = singleLineLayout(text, font);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (line) {
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        cairo_save(cr);
        cairo_translate(cr, x, baseline);
        // The scale is horizontal only, about the origin. Example: a logical width of 50 and a
        // target of 60 scale by 1.2.
        if (targetWidth > 0 && logical.width > 0)
            cairo_scale(cr, targetWidth / points(logical.width), 1);
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout_line(cr, line);
        cairo_restore(cr);
    }
    g_object_unref(layout);
}

} // namespace vrix
