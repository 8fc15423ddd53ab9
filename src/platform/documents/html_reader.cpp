/*
 * Turns HTML bytes into an AttributedString. readHtml decodes the bytes to UTF-8, caps tag nesting
 * in the text with limitHtmlNesting, parses the result with Gumbo, builds the page's style sheet,
 * and then lets HtmlReader walk the tree depth first. Each element's CharacterStyle and BlockState
 * go to its children by value, so changes stay within that subtree. The builder, list counters,
 * preformatted depth, pending space and cell index are shared members that walk changes and
 * restores around the children. Block elements open and close paragraphs through startBlock and
 * endBlock, and text nodes go through text(), which collapses white space.
 */
#include "platform/documents/html_reader.h"

#include "platform/documents/ascii_text.h"
#include "platform/documents/css_values.h"
#include "platform/documents/document_error.h"
#include "platform/documents/html_style_sheets.h"
#include "platform/documents/styled_text_builder.h"
#include "platform/documents/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gumbo.h>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vrix {

namespace {

// Elements that never hold content, and those the tree builder closes by itself when a sibling
// opens: neither deepens real nesting.
bool neverNests(std::string_view tag) {
    // Entries are lowercase because limitHtmlNesting lowers each name before the lookup.
    // "!doctype" can match because its name scan accepts '!'.
    static const char* const names[] = {"area",  "base",   "br",   "col",  "embed",   "hr",
                                        "img",   "input",  "link", "meta", "param",   "source",
                                        "track", "wbr",    "p",    "li",   "td",      "th",
                                        "tr",    "option", "dt",   "dd",   "!doctype"};
    for (const char* name : names) {
        if (tag == name)
            return true;
    }
    return false;
}

// A list's start or an item's value: an integer as browsers take it, within the range of an
// int (anything else leaves the numbering as it was). The counters are longs, so counting on
// from the largest never overflows.
std::optional<long> listNumber(const char* text) {
    char* end = nullptr;
    // errno is cleared so that an ERANGE left over from an earlier call does not reject this
    // number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // strtol skips leading blanks, takes a sign and stops at the first non-digit, so "3rd" gives 3
    // and "x" gives nothing. "99999999999" is past the int range, so the numbering stays as it
    // was.
    if (end == text || errno == ERANGE || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return std::nullopt;
    return value;
}

// ---- charset -------------------------------------------------------------------------------

std::optional<std::string> declaredCharset(std::string_view bytes) {
    // Only the first 4096 bytes are searched. They are lowered, so "<META CHARSET=" matches and
    // the name comes back in lowercase.
    const std::string head = asciiLowered(bytes.substr(0, 4096));
    size_t pos = 0;
    while ((pos = head.find("<meta", pos)) != std::string::npos) {
        // A tag with no '>' runs to the end of the searched head.
        const size_t end = head.find('>', pos);
        const std::string_view tag = std::string_view(head).substr(
            pos, end == std::string::npos ? std::string::npos : end - pos);
        const size_t at = tag.find("charset");
        // The search moves past this "<meta" before any continue, so the next find cannot land on
        // the same tag.
        pos += 5;
        if (at == std::string_view::npos)
            continue;
        // 7 is the length of "charset". Skipping blanks, '=' and quotes reaches the name both in
        // charset="x" and in content="text/html; charset=x".
        size_t i = at + 7;
        while (i < tag.size() &&
               (tag[i] == ' ' || tag[i] == '=' || tag[i] == '"' || tag[i] == '\''))
            ++i;
        size_t j = i;
        // The name ends at the first character outside letters, digits and "-_:.", such as a
        // closing quote or ';'.
        while (j < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[j])) ||
                                  tag[j] == '-' || tag[j] == '_' || tag[j] == ':' || tag[j] == '.'))
            ++j;
        // An empty name, as in charset="", lets the loop try the next meta tag.
        if (j > i)
            return std::string(tag.substr(i, j - i));
    }
    return std::nullopt;
}

std::string utf8Html(std::string_view bytes, const std::string& encodingName) {
    using namespace std::string_view_literals;
    // A UTF-8, UTF-16LE or UTF-16BE byte order mark sends the bytes to decodeText first. If that
    // fails, the labels below are still tried.
    if (bytes.starts_with("\xEF\xBB\xBF"sv) || bytes.starts_with("\xFF\xFE"sv) ||
        bytes.starts_with("\xFE\xFF"sv)) {
        if (auto text = decodeText(bytes))
            return *text;
    }
    // The page's own declaration is tried before the caller's encodingName.
    std::vector<std::string> candidates;
    if (auto declared = declaredCharset(bytes))
        candidates.push_back(*declared);
    if (!encodingName.empty())
        candidates.push_back(encodingName);
    for (std::string name : candidates) {
        name = asciiLowered(name);
        if (name == "utf-8" || name == "utf8") {
            // Bytes that are not valid UTF-8 under a UTF-8 label skip that label, so the next
            // candidate or a fallback decodes them.
            if (isValidUtf8(bytes))
                return std::string(bytes);
            continue;
        }
        // Browsers read these labels as Windows-1252.
        if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii")
            name = "windows-1252";
        if (auto text = convertToUtf8(bytes, name))
            return *text;
    }
    // With no usable label, decodeText gets the bytes, and ISO-8859-1 conversion comes last.
    if (auto text = decodeText(bytes))
        return *text;
    // NUL bytes in an HTML file: keep what a browser shows, the rest of the text.
    if (auto text = convertToUtf8(bytes, "ISO-8859-1"))
        return *text;
    // This is reached only when every decoding above has failed.
    throw DocumentError("html: unreadable text");
}

// Paragraph formatting that descendants inherit, and the indents they build on.
struct BlockState {
    // Unset until an align attribute, a center element or text-align sets it; startBlock then
    // takes left.
    std::optional<TextAlignment> alignment;
    double indent = 0;      // left edge of the content box: the margins and paddings so far
    double rightIndent = 0; // likewise from the right
    double textIndent = 0;  // first line, relative to indent
    // walk resets both spacings on each element, so only the element that sets them gets them.
    double spacingBefore = 0;
    double spacingAfter = 0;
    bool preserveSpace = false; // white-space: pre or pre-wrap
    // A list element replaces this with its own style; a type attribute or list-style-type can
    // change it again.
    ListStyle listStyle = ListStyle::disc;
};

// The box edges an element adds to the indents, and the spacing it asks for.
struct BoxEdges {
    // Horizontal edges always add to the parent's indent, so 0 stands for unset.
    double marginLeft = 0, paddingLeft = 0, marginRight = 0, paddingRight = 0;
    // Vertical edges are optional so that an element stating none keeps its tag's default spacing,
    // such as a paragraph's 6 after. Any stated top or bottom edge replaces that default.
    std::optional<double> marginTop, paddingTop, marginBottom, paddingBottom;
    bool displayNone = false; // the element and all it holds are not shown
};

// The margin-* and padding-* properties of one side, and the edge each sets.
template <class Edge> using EdgeNames = std::pair<std::string_view, Edge BoxEdges::*>;
// These tables map property names to member pointers, so applyDeclaration handles the four
// longhands of each kind in one branch.
constexpr EdgeNames<double> sideEdges[] = {{"margin-left", &BoxEdges::marginLeft},
                                           {"padding-left", &BoxEdges::paddingLeft},
                                           {"margin-right", &BoxEdges::marginRight},
                                           {"padding-right", &BoxEdges::paddingRight}};
constexpr EdgeNames<std::optional<double>> spacingEdges[] = {
    {"margin-top", &BoxEdges::marginTop},
    {"padding-top", &BoxEdges::paddingTop},
    {"margin-bottom", &BoxEdges::marginBottom},
    {"padding-bottom", &BoxEdges::paddingBottom}};

// Returns nullptr for any other property, which makes the caller's if false and lets its else-if
// chain go on.
template <class Edge, size_t count>
Edge BoxEdges::*edgeNamed(const EdgeNames<Edge> (&edges)[count], std::string_view property) {
    for (const auto& [name, edge] : edges) {
        if (name == property)
            return edge;
    }
    return nullptr;
}

struct ListState {
    // The last number given out: the next item gets counter + 1.
    long counter = 0;
};

// Use one reader per page: read() walks the tree once and finishes the builder. It holds sheet_ by
// reference, so the sheet must outlive the reader.
class HtmlReader {
public:
    explicit HtmlReader(const CssStyleSheet& sheet) : sheet_(sheet) {}
    AttributedString read(const GumboNode* root);

private:
    void walk(const GumboNode* node, CharacterStyle style, BlockState block, int depth);
    void text(std::string_view text, const CharacterStyle& style, bool preserve = false);
    void startBlock(const BlockState& block);
    void endBlock();
    void applyPresentationalHints(const GumboElement& element, BlockState& block);
    void applyDeclaration(const CssDeclaration& d, const CharacterStyle& parent,
                          CharacterStyle& style, BlockState& block, BoxEdges& box);

    const CssStyleSheet& sheet_;
    StyledTextBuilder builder_;
    std::vector<ListState> lists_;
    // The number of open pre, listing, xmp and plaintext elements. While it is above 0, text
    // passes through unchanged.
    int pre_ = 0;
    // Collapsed white space that waits for the next visible character, in the style of the text it
    // came from. endBlock drops it, so a paragraph never ends in a blank.
    bool pendingSpace_ = false;
    bool markerOnly_ = false; // the open paragraph holds only a list marker
    CharacterStyle pendingSpaceStyle_;
    int cellIndex_ = -1;   // inside a table row: how many cells have started; -1 outside rows
    double rootSize_ = 12; // the <html> element's font size, which rem measures
};

// Closes any open paragraph, then sets the style for the next one. Indents and spacing are clamped
// at 0, so a negative margin cannot push text past the page's edge.
void HtmlReader::startBlock(const BlockState& block) {
    if (markerOnly_) {
        return; // a block right inside a list item continues the item's line
    }
    endBlock();
    ParagraphStyle style;
    style.alignment = block.alignment.value_or(TextAlignment::left);
    style.headIndent = std::max(0.0, block.indent);
    style.firstLineHeadIndent = std::max(0.0, block.indent + block.textIndent);
    style.tailIndent = std::max(0.0, block.rightIndent);
    style.paragraphSpacingBefore = std::max(0.0, block.spacingBefore);
    style.paragraphSpacing = std::max(0.0, block.spacingAfter);
    builder_.setParagraphStyle(style);
}

void HtmlReader::endBlock() {
    // Clearing the marker flag and the pending space keeps them from leaking into the next
    // paragraph.
    markerOnly_ = false;
    builder_.endParagraphIfOpen();
    pendingSpace_ = false;
}

void HtmlReader::text(std::string_view content, const CharacterStyle& style, bool preserve) {
    if (pre_ > 0 || preserve) {
        // Preformatted text keeps the marker-only state only while nothing is appended.
        markerOnly_ = markerOnly_ && content.empty();
        builder_.append(content, style);
        return;
    }
    // White space collapses to one space, dropped at the start and end of a paragraph; a
    // space keeps the formatting of the text it came from.
    std::string collapsed;
    collapsed.reserve(content.size());
    for (char c : content) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            // Blanks right after a list marker are dropped like those at a paragraph's start.
            if (!pendingSpace_ &&
                ((builder_.paragraphOpen() && !markerOnly_) || !collapsed.empty())) {
                pendingSpace_ = true;
                pendingSpaceStyle_ = style;
            }
            continue;
        }
        if (pendingSpace_) {
            // A space left pending by an earlier call is appended on its own in that call's style.
            // A space found inside this chunk joins collapsed in this chunk's style.
            if (collapsed.empty()) {
                builder_.append(" ", pendingSpaceStyle_);
            } else {
                collapsed.push_back(' ');
            }
            pendingSpace_ = false;
        }
        collapsed.push_back(c);
    }
    if (!collapsed.empty()) {
        markerOnly_ = false;
    }
    // A trailing blank is not appended here; it stays pending until a later call, or endBlock
    // drops it.
    builder_.append(collapsed, style);
}

// Runs before the style sheet, so CSS declarations override these attributes. Unknown align values
// leave the inherited alignment.
void HtmlReader::applyPresentationalHints(const GumboElement& element, BlockState& block) {
    if (const GumboAttribute* align = gumbo_get_attribute(&element.attributes, "align")) {
        const std::string v = asciiLowered(align->value);
        if (v == "center")
            block.alignment = TextAlignment::center;
        else if (v == "right")
            block.alignment = TextAlignment::right;
        else if (v == "justify")
            block.alignment = TextAlignment::justified;
        else if (v == "left")
            block.alignment = TextAlignment::left;
    }
    if (element.tag == GUMBO_TAG_OL || element.tag == GUMBO_TAG_UL || element.tag == GUMBO_TAG_LI) {
        if (const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "type")) {
            // <ol> takes numbers, <ul> bullets, <li> either.
            const auto style = parseHtmlListType(type->value);
            const bool bullet = style == ListStyle::disc || style == ListStyle::circle ||
                                style == ListStyle::square;
            // A list's type attribute is used only when its kind fits the element: <ul type="1">
            // asks for numbers and is ignored, while <li> takes any kind.
            if (style && (element.tag == GUMBO_TAG_LI || bullet == (element.tag == GUMBO_TAG_UL)))
                block.listStyle = *style;
        }
    }
}

// Sets what one declaration says. Declarations come in cascade order, so each one overrides
// what came before; "inherit" takes the parent's value back.
void HtmlReader::applyDeclaration(const CssDeclaration& d, const CharacterStyle& parent,
                                  CharacterStyle& style, BlockState& block, BoxEdges& box) {
    const std::string& property = d.property;
    const std::string_view value = d.value;
    const std::string v = asciiLowered(value);
    // Only these five properties can inherit. "inherit" on any other property does nothing, since
    // the function returns here.
    if (v == "inherit") {
        if (property == "color")
            style.color = parent.color;
        else if (property == "font-size")
            style.size = parent.size;
        else if (property == "font-family")
            style.family = parent.family;
        else if (property == "font-weight")
            style.bold = parent.bold;
        else if (property == "font-style")
            style.italic = parent.italic;
        return;
    }
    // Lengths resolve against the element's current size, which an earlier font-size declaration
    // in this cascade may already have changed. rem resolves against rootSize_.
    const auto length = [&](std::string_view text) {
        return parseCssLength(text, style.size, rootSize_);
    };
    // margin and padding: one to four values, top, right, bottom, left.
    const auto edges = [&](std::optional<double>& top, double& right, std::optional<double>& bottom,
                           double& left) {
        const std::vector<std::string_view> parts = splitCssValues(value);
        if (parts.empty() || parts.size() > 4)
            return;
        std::optional<double> sides[4];
        // Each row gives, for one count of values, which value serves top, right, bottom and left.
        // "10px 20px" uses {0,1,0,1}: top and bottom 10, right and left 20. "1 2 3" gives left 2.
        static const size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        for (size_t side = 0; side < 4; ++side) {
            sides[side] = length(parts[pick[parts.size() - 1][side]]);
            // One part that does not parse drops the whole shorthand and leaves all four edges as
            // they were.
            if (!sides[side])
                return;
        }
        top = sides[0];
        right = *sides[1];
        bottom = sides[2];
        left = *sides[3];
    };
    if (property == "color") {
        if (auto color = parseCssColor(value))
            style.color = color;
    } else if (property == "font-size") {
        // Relative font sizes resolve against the parent's size, not against a size set earlier on
        // this element.
        if (auto size = parseCssFontSize(value, parent.size, rootSize_))
            style.size = *size;
    } else if (property == "font-family") {
        const std::string family = firstCssFamily(value);
        if (!family.empty())
            style.family = family;
    } else if (property == "font-weight") {
        if (auto bold = parseCssBold(v))
            style.bold = *bold;
    } else if (property == "font-style") {
        if (auto italic = parseCssItalic(v))
            style.italic = *italic;
    } else if (property == "font") {
        // [style] [variant] [weight] size[/line-height] family; what it leaves out is normal.
        const std::vector<std::string_view> parts = splitCssValues(value);
        // bold and italic start false because the shorthand resets whatever it does not state.
        bool bold = false, italic = false;
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string part = asciiLowered(parts[i]);
            // "normal" is skipped in both tests since it can stand for style, variant or weight,
            // and normal is already the reset value.
            if (auto b = parseCssBold(part); b && part != "normal") {
                bold = *b;
            } else if (auto it = parseCssItalic(part); it && part != "normal") {
                italic = *it;
            } else if (auto size = parseCssFontSize(part.substr(0, part.find('/')), parent.size,
                                                    rootSize_)) {
                const size_t familyStart =
                    static_cast<size_t>(parts[i].data() - value.data()) + parts[i].size();
                const std::string family = firstCssFamily(value.substr(familyStart));
                // A font shorthand without a family changes nothing.
                if (family.empty())
                    return;
                style.size = *size;
                style.family = family;
                style.bold = bold;
                style.italic = italic;
                return;
            }
        }
    } else if (property == "text-decoration" || property == "text-decoration-line") {
        // "none" is tested first, so "none underline" still underlines. Plain substring tests mean
        // a value naming both lines sets both, and a value naming one leaves the other as
        // inherited.
        if (v.find("none") != std::string::npos)
            style.underline = style.strikethrough = LineStyle::none;
        if (v.find("underline") != std::string::npos)
            style.underline = LineStyle::single;
        if (v.find("line-through") != std::string::npos)
            style.strikethrough = LineStyle::single;
    } else if (property == "text-align") {
        if (v == "center")
            block.alignment = TextAlignment::center;
        else if (v == "right" || v == "end")
            block.alignment = TextAlignment::right;
        else if (v == "justify")
            block.alignment = TextAlignment::justified;
        else if (v == "left" || v == "start")
            block.alignment = TextAlignment::left;
    } else if (property == "margin") {
        // margin and padding go through the same edges lambda, so both get the 1-to-4 value rules
        // and the all-or-nothing rejection.
        edges(box.marginTop, box.marginRight, box.marginBottom, box.marginLeft);
    } else if (property == "padding") {
        edges(box.paddingTop, box.paddingRight, box.paddingBottom, box.paddingLeft);
    } else if (auto edge = edgeNamed(sideEdges, property)) {
        if (auto points = length(value))
            box.*edge = *points;
    } else if (auto spacing = edgeNamed(spacingEdges, property)) {
        if (auto points = length(value))
            box.*spacing = points;
    } else if (property == "text-indent") {
        if (auto points = length(value))
            block.textIndent = *points;
    } else if (property == "list-style-type" || property == "list-style") {
        // Every part is tried as a type and the last that parses wins, so "square inside" gives
        // square.
        for (std::string_view part : splitCssValues(value)) {
            if (auto type = parseCssListStyleType(part))
                block.listStyle = *type;
        }
    } else if (property == "white-space") {
        // Any value starting with "pre" counts, pre-line included.
        block.preserveSpace = v.starts_with("pre") || v == "break-spaces";
    } else if (property == "display") {
        // Any other display value clears displayNone, including one the hidden attribute set.
        box.displayNone = v == "none";
    }
}

void HtmlReader::walk(const GumboNode* node, CharacterStyle style, BlockState block, int depth) {
    // limitHtmlNesting caps the tags in the source, but the HTML tree builder can add implied
    // elements. 16 levels of slack are allowed for them; anything deeper is dropped with all it
    // holds.
    if (depth > maxHtmlNesting + 16)
        return;
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
        if (!style.hidden) {
            text(node->v.text.text, style, block.preserveSpace);
        }
        return;
    }
    // Comments and any other node types produce nothing.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
        node->type != GUMBO_NODE_TEMPLATE) {
        return;
    }
    // Gumbo keeps a document node's children in a different member of its union than an element's.
    const GumboVector* children =
        node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    bool isBlock = false;
    std::string marker;
    bool pushedList = false;
    if (node->type == GUMBO_NODE_ELEMENT) {
        const GumboElement& element = node->v.element;
        // The style is saved before tag defaults and CSS apply, so "inherit" and relative font
        // sizes go back to the inherited values.
        const CharacterStyle parent = style;
        // Vertical margins belong to the element that states them, not to its descendants.
        block.spacingBefore = block.spacingAfter = 0;
        // The parent's indents are saved because block.indent is rebuilt below from them plus this
        // element's box.
        const double parentIndent = block.indent;
        const double parentRightIndent = block.rightIndent;
        BoxEdges box;
        tag = element.tag;
        // What a browser's own style sheet gives each element.
        switch (tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_MAP:
            // These return before pushedList can be set, so no list counter needs popping.
            return;
        case GUMBO_TAG_B:
        case GUMBO_TAG_STRONG:
        case GUMBO_TAG_TH:
            style.bold = true;
            break;
        case GUMBO_TAG_I:
        case GUMBO_TAG_EM:
        case GUMBO_TAG_CITE:
        case GUMBO_TAG_VAR:
        case GUMBO_TAG_DFN:
        case GUMBO_TAG_ADDRESS:
            style.italic = true;
            break;
        case GUMBO_TAG_U:
        case GUMBO_TAG_INS:
            style.underline = LineStyle::single;
            break;
        case GUMBO_TAG_S:
        case GUMBO_TAG_STRIKE:
        case GUMBO_TAG_DEL:
            style.strikethrough = LineStyle::single;
            break;
        case GUMBO_TAG_CODE:
        case GUMBO_TAG_TT:
        case GUMBO_TAG_KBD:
        case GUMBO_TAG_SAMP:
            style.family = "monospace";
            break;
        case GUMBO_TAG_A:
            // Only anchors with an href get link colour and an underline; named anchors keep the
            // surrounding style.
            if (gumbo_get_attribute(&element.attributes, "href") != nullptr) {
                style.color = Color::rgba(0, 0, 0.93);
                style.underline = LineStyle::single;
            }
            break;
        case GUMBO_TAG_FONT:
            if (const GumboAttribute* c = gumbo_get_attribute(&element.attributes, "color")) {
                if (auto color = parseCssColor(c->value))
                    style.color = color;
            }
            if (const GumboAttribute* f = gumbo_get_attribute(&element.attributes, "face")) {
                std::string_view face = f->value;
                face = withoutAsciiBlanks(face.substr(0, face.find(',')));
                if (!face.empty())
                    style.family = std::string(face);
            }
            if (const GumboAttribute* s = gumbo_get_attribute(&element.attributes, "size")) {
                // Legacy sizes 1 to 7 map to points, and a signed value is an offset from 3. "+1"
                // gives atoi 1, then 4, so 13.5. "-2" gives 1, so 7.5. "9" clamps to 7, so 36.
                static const double sizes[] = {7.5, 10, 12, 13.5, 18, 24, 36};
                int size = std::atoi(s->value);
                if (s->value[0] == '+' || s->value[0] == '-')
                    size += 3;
                style.size = sizes[std::clamp(size, 1, 7) - 1];
            }
            break;
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6: {
            static const double sizes[] = {24, 18, 14, 12, 10, 9};
            style.bold = true;
            // The index relies on GUMBO_TAG_H1 to H6 being consecutive in Gumbo's tag enum.
            style.size = sizes[tag - GUMBO_TAG_H1];
            isBlock = true;
            block.spacingBefore = 12;
            block.spacingAfter = 6;
            break;
        }
        case GUMBO_TAG_P:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_LEGEND:
            isBlock = true;
            // Only <p> gets 6 points after; the other elements here get no default spacing.
            if (tag == GUMBO_TAG_P)
                block.spacingAfter = 6;
            if (tag == GUMBO_TAG_CENTER)
                block.alignment = TextAlignment::center;
            break;
        case GUMBO_TAG_DD:
        case GUMBO_TAG_BLOCKQUOTE:
            isBlock = true;
            box.marginLeft = 36;
            break;
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_LISTING:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_PLAINTEXT:
            isBlock = true;
            style.family = "monospace";
            break;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_DIR: {
            isBlock = true;
            // Bullets change with the depth of nesting: disc, circle, then square.
            block.listStyle = tag == GUMBO_TAG_OL  ? ListStyle::decimal
                              : lists_.empty()     ? ListStyle::disc
                              : lists_.size() == 1 ? ListStyle::circle
                                                   : ListStyle::square;
            ListState list;
            if (const GumboAttribute* start = gumbo_get_attribute(&element.attributes, "start")) {
                if (const auto value = listNumber(start->value))
                    list.counter = *value - 1;
            }
            lists_.push_back(list);
            pushedList = true;
            // The padding makes room for the marker, which is drawn 18 points left of the item's
            // indent.
            box.paddingLeft = 36;
            break;
        }
        case GUMBO_TAG_LI:
            isBlock = true;
            break;
        case GUMBO_TAG_TABLE:
            isBlock = true;
            break;
        case GUMBO_TAG_TR:
            isBlock = true;
            break;
        case GUMBO_TAG_HR:
            // The rule's paragraph opens here, with the inherited block state, before hints and
            // CSS run. The rule text is appended further down.
            startBlock(block);
            break;
        case GUMBO_TAG_BR:
            // Inside a table row, a line break becomes a space so the row stays on one line of
            // tab-separated cells.
            if (cellIndex_ != -1) {
                text(" ", style);
            } else {
                builder_.lineBreak(style);
                // The pending space is dropped so the new line does not start with a blank.
                pendingSpace_ = false;
            }
            return;
        default:
            break;
        }
        applyPresentationalHints(element, block);
        // The hidden attribute hides the element unless a later display declaration says
        // otherwise.
        box.displayNone = gumbo_get_attribute(&element.attributes, "hidden") != nullptr;
        const GumboAttribute* inlineStyle = gumbo_get_attribute(&element.attributes, "style");
        // The cascade is skipped when there is no sheet and no inline style, since nothing could
        // apply.
        if (!sheet_.empty() || inlineStyle != nullptr) {
            for (const CssDeclaration& d :
                 sheet_.cascade(node, inlineStyle != nullptr ? inlineStyle->value : ""))
                applyDeclaration(d, parent, style, block, box);
        }
        // Descendants are walked after this, so rem in every element below <html> measures the
        // size set here.
        if (tag == GUMBO_TAG_HTML && style.size > 0)
            rootSize_ = style.size;
        if (box.displayNone) {
            // The element's children are not walked, so the pop at the end would not run; the list
            // pushed above is popped here.
            if (pushedList)
                lists_.pop_back();
            return;
        }
        if (tag == GUMBO_TAG_BODY || tag == GUMBO_TAG_HTML)
            box = {}; // the page's margins: the output's pages have their own
        block.indent = parentIndent + box.marginLeft + box.paddingLeft;
        block.rightIndent = parentRightIndent + box.marginRight + box.paddingRight;
        // A stated vertical edge replaces the tag's default: margin-top 10 with padding-top 4
        // gives 14 before.
        if (box.marginTop || box.paddingTop)
            block.spacingBefore = box.marginTop.value_or(0) + box.paddingTop.value_or(0);
        if (box.marginBottom || box.paddingBottom)
            block.spacingAfter = box.marginBottom.value_or(0) + box.paddingBottom.value_or(0);
        if (tag == GUMBO_TAG_LI) {
            // An item outside any list is numbered 1 and touches no counter.
            long counter = 1;
            if (!lists_.empty()) {
                ListState& list = lists_.back();
                if (const GumboAttribute* value =
                        gumbo_get_attribute(&element.attributes, "value")) {
                    // value="10" stores 9, so this item gets 10 and later siblings continue from
                    // 11.
                    if (const auto number = listNumber(value->value))
                        list.counter = *number - 1;
                }
                counter = ++list.counter;
            }
            // The style can come from the list, the item's type attribute or CSS, whichever
            // applied last.
            marker = listStyleMarker(block.listStyle, counter);
            // A ::before box is drawn beside the item's own marker; pages that draw markers
            // this way turn the list's off (list-style-type: none). Its text stands for the
            // marker; no box, or an empty one, leaves the marker as the list gives it.
            if (!sheet_.empty()) {
                std::optional<std::string> content;
                for (const CssDeclaration& d : sheet_.cascade(node, {}, true)) {
                    if (d.property == "content")
                        content = d.value;
                }
                // The keyword is lowered so "None" and "NORMAL" are recognised.
                const std::string keyword = content ? asciiLowered(*content) : std::string();
                if (content && keyword != "none" && keyword != "normal") {
                    std::string generated(
                        withoutAsciiBlanks(cssGeneratedContent(*content, counter)));
                    if (!generated.empty())
                        marker = std::move(generated);
                }
            }
        }
        if (tag == GUMBO_TAG_HR) {
            std::string rule;
            // A row of 40 box-drawing characters stands for the rule. It uses the default
            // character style, so it takes no link colour or size from its surroundings, and
            // endBlock closes the paragraph opened for it above.
            for (int i = 0; i < 40; ++i)
                rule += "\u2500";
            builder_.append(rule, CharacterStyle{});
            endBlock();
            return;
        }
    }
    // Inside a table row, block elements open no paragraphs, so the whole row stays one paragraph.
    const bool inCell = cellIndex_ != -1;
    if (isBlock && !inCell) {
        startBlock(block);
        if (!marker.empty()) {
            ParagraphStyle p = *builder_.paragraphStyle();
            // The marker hangs 18 points left of the text. With headIndent 36, the first line
            // starts at 18, and the tab stop at 36 lines the item's text up with its wrapped
            // lines.
            p.firstLineHeadIndent = std::max(0.0, p.headIndent - 18);
            p.tabStops = {{p.headIndent, TextAlignment::left}};
            builder_.setParagraphStyle(p);
            CharacterStyle markStyle = style;
            builder_.append(marker + "\t", markStyle);
            // Set last, so a block right inside the item, as in <li><p>, continues the marker's
            // line and blanks right after the marker are dropped.
            markerOnly_ = true;
        }
    }
    if (tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
        tag == GUMBO_TAG_PLAINTEXT)
        ++pre_;
    // -1 here means this is an outermost row. A row nested inside a cell keeps the outer row's
    // count and is not split into cells of its own.
    const int savedCell = cellIndex_;
    if (tag == GUMBO_TAG_TR && !inCell)
        cellIndex_ = 0;
    for (unsigned i = 0; i < children->length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children->data[i]);
        // Only an outermost row's direct td and th children count as cells.
        if (tag == GUMBO_TAG_TR && child->type == GUMBO_NODE_ELEMENT &&
            (child->v.element.tag == GUMBO_TAG_TD || child->v.element.tag == GUMBO_TAG_TH) &&
            savedCell == -1) {
            // Every cell after the first starts with a tab, empty cells too, so columns line up.
            if (cellIndex_ > 0)
                builder_.append("\t", CharacterStyle{});
            ++cellIndex_;
            // The pending space is dropped so a cell does not start with a blank after its tab.
            pendingSpace_ = false;
        }
        walk(child, style, block, depth + 1);
    }
    if (tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
        tag == GUMBO_TAG_PLAINTEXT)
        --pre_;
    // Only the outermost row resets the index, marking the end of its cells.
    if (tag == GUMBO_TAG_TR && savedCell == -1)
        cellIndex_ = -1;
    if (pushedList)
        lists_.pop_back();
    // Closes the paragraph this element opened, or the item's line that its marker began.
    if (isBlock && !inCell)
        endBlock();
}

// Walks from the document node with default character and block state, then hands over what the
// builder collected.
AttributedString HtmlReader::read(const GumboNode* root) {
    walk(root, CharacterStyle{}, BlockState{}, 0);
    return builder_.finish();
}

// Where the raw text of a <name> element that starts at from ends: at its closing tag, in
// any letter case, or at the end of the page. Read in place, so a page of many such elements
// is read once.
size_t rawTextEnd(std::string_view html, size_t from, std::string_view name) {
    // Letter case is ignored by lowering the few characters after each "</" before comparing.
    for (size_t at = html.find("</", from); at != std::string_view::npos;
         at = html.find("</", at + 2)) {
        if (asciiLowered(html.substr(at + 2, name.size())) == name)
            return at;
    }
    // An unclosed element keeps the rest of the page as its raw text.
    return html.size();
}

} // namespace

// Works on the text before parsing and keeps at most maxDepth start tags open. Deeper start tags
// are removed, while their text stays. A closing tag pops the stack down to the nearest open
// element with its name, also closing those opened after it.
std::string limitHtmlNesting(std::string_view html, int maxDepth) {
    std::string out;
    out.reserve(html.size());
    std::vector<std::string> open;
    int dropped = 0;
    size_t i = 0;
    while (i < html.size()) {
        const size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, lt - i));
        // Comments are copied whole, so tags inside them are not counted. An unclosed comment runs
        // to the end.
        if (html.compare(lt, 4, "<!--") == 0) {
            const size_t end = html.find("-->", lt + 4);
            const size_t stop = end == std::string_view::npos ? html.size() : end + 3;
            out.append(html.substr(lt, stop - lt));
            i = stop;
            continue;
        }
        const size_t gt = html.find('>', lt);
        // A '<' with no '>' after it is copied as text, together with the rest of the input.
        if (gt == std::string_view::npos) {
            out.append(html.substr(lt));
            break;
        }
        const std::string_view tag = html.substr(lt, gt - lt + 1);
        const bool closing = tag.size() > 1 && tag[1] == '/';
        size_t n = closing ? 2 : 1;
        size_t m = n;
        // The name is the run of letters, digits and '!' after "<" or "</": "<div class=x>" gives
        // "div", and "</P>" gives "p".
        while (m < tag.size() &&
               (std::isalnum(static_cast<unsigned char>(tag[m])) || tag[m] == '!'))
            ++m;
        const std::string name = asciiLowered(tag.substr(n, m - n));
        i = gt + 1;
        // Empty names such as "< " or "<?xml", elements that never nest, and tags ending in "/>"
        // pass through without touching the stack.
        if (name.empty() || neverNests(name) || tag[tag.size() - 2] == '/') {
            out.append(tag);
            continue;
        }
        // The content of these elements is not markup, so it is copied unscanned up to the closing
        // tag.
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            // Raw text: copy through to its closing tag untouched.
            out.append(tag);
            if (!closing) {
                const size_t stop = rawTextEnd(html, i, name);
                out.append(html.substr(i, stop - i));
                i = stop;
            }
            continue;
        }
        if (!closing) {
            // Once maxDepth elements are open, every further start tag is dropped until a closing
            // tag shrinks the stack.
            if (static_cast<int>(open.size()) >= maxDepth) {
                ++dropped;
                continue; // too deep: the tag goes, its text stays
            }
            open.push_back(name);
            out.append(tag);
        } else {
            auto found = std::find(open.rbegin(), open.rend(), name);
            if (found != open.rend()) {
                // Everything from the match to the top goes: with div, span, b open, "</span>"
                // leaves div.
                open.erase(std::next(found).base(), open.end());
                out.append(tag);
            } else if (dropped == 0) {
                out.append(tag);
            }
        }
    }
    return out;
}

AttributedString readHtml(std::string_view bytes, const std::string& encodingName,
                          const std::string& pageUrl,
                          const std::vector<LinkedStyleSheet>& linkedSheets) {
    // The same maxHtmlNesting that caps the text here also bounds walk's depth, with walk's slack.
    const std::string text = limitHtmlNesting(utf8Html(bytes, encodingName), maxHtmlNesting);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 100; // we never report them; stop collecting early
    GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
    if (output == nullptr)
        throw DocumentError("html: parser failed");
    // Destroy frees the Gumbo output on every way out, including exceptions thrown while building
    // the sheet or walking the tree.
    struct Destroy {
        GumboOptions options;
        GumboOutput* output;
        ~Destroy() { gumbo_destroy_output(&options, output); }
    } destroy{options, output};
    const CssStyleSheet sheet = pageStyleSheet(output->document, pageUrl, linkedSheets);
    // The sheet is a local of this function, so it outlives the temporary reader that refers to
    // it.
    return HtmlReader(sheet).read(output->document);
}

} // namespace vrix
