/*
 * Reads an ODT package into styled text, all of it written through one ParagraphBuilder. read()
 * loads fonts and named styles from styles.xml, then fonts and automatic styles from content.xml
 * into the same maps, before walking the body. blocks() dispatches paragraphs, headings, lists,
 * tables and sections. paragraph() lays its style chain over the document defaults and hands the
 * runs to inlineContent(), which collapses white space and descends into spans and fields. list()
 * keeps a stack of open lists: the stack depth picks the level format and the indent, and the
 * item's marker waits in pendingMarker_ for the next paragraph to print.
 */
#include "platform/documents/odt_reader.h"

#include "platform/documents/document_error.h"
#include "platform/documents/formatting_properties.h"
#include "platform/documents/list_markers.h"
#include "platform/documents/paragraph_builder.h"
#include "platform/documents/xml_document.h"
#include "platform/documents/zip_archive.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace vrix {

namespace {

// True only for an element whose name, prefix included, is exactly `qualified`; text and other
// node kinds never match.
bool named(const pugi::xml_node& node, const char* qualified) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), qualified) == 0;
}

// A missing attribute yields pugixml's empty string, so callers compare or test for empty with no
// null check.
const char* attr(const pugi::xml_node& node, const char* qualified) {
    return node.attribute(qualified).as_string();
}

// An ODF length ("1.5cm", "12pt", "0.5in") in points.
std::optional<double> length(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    const std::string value(text);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (end == value.c_str())
        return std::nullopt;
    const std::string_view unit(end);
    if (unit == "pt")
        return number;
    if (unit == "cm")
        return number * 72 / 2.54;
    if (unit == "mm")
        return number * 72 / 25.4;
    if (unit == "in" || unit == "inch")
        return number * 72;
    if (unit == "pc")
        return number * 12;
    if (unit == "px")
        return number * 0.75;
    return std::nullopt;
}

// Only "#RRGGBB" is read. For example, "#FF8000" gives red 1, green 128/255 and blue 0. Any other
// form gives nullopt.
std::optional<Color> hexColor(std::string_view text) {
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    const unsigned long value = std::strtoul(std::string(text.substr(1)).c_str(), nullptr, 16);
    return Color::rgba(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                       (value & 0xFF) / 255.0);
}

// One named style. parent is the name of the style it derives from, and listStyle is the name of a
// list style.
struct OdtStyle {
    std::string parent;
    std::string listStyle;
    RunProperties text;
    ParagraphProperties paragraph;
};

// A level that no list style describes keeps these defaults and shows a "•". A numbered level
// replaces suffix with its own attribute, which may be empty.
struct ListLevel {
    bool bullet = true;
    std::string bulletChar = "\u2022";
    NumberFormat format = NumberFormat::decimal;
    std::string prefix, suffix = ".";
    long start = 1;
};

class OdtReader {
public:
    explicit OdtReader(std::string_view bytes) : zip_(bytes) {}
    AttributedString read();

private:
    void loadFonts(const pugi::xml_node& root);
    void loadStyles(const pugi::xml_node& container);

    void blocks(const pugi::xml_node& parent, int depth);
    void paragraph(const pugi::xml_node& p, int headingLevel);
    void inlineContent(const pugi::xml_node& parent, const RunProperties& props, int depth);
    void list(const pugi::xml_node& node, int depth);
    void table(const pugi::xml_node& node, int depth);

    ZipArchive zip_;
    std::map<std::string, std::string> fontFamilies_;
    std::map<std::string, OdtStyle> styles_;
    RunProperties defaultText_;
    ParagraphProperties defaultPara_;
    // List style name to ten levels, indexed from 0 for text:level 1.
    std::map<std::string, std::vector<ListLevel>> listStyles_;
    // One entry per list being read, innermost last. A counter of 0 means no item of that list has
    // been counted yet.
    struct OpenList {
        std::string style;
        long counter = 0;
    };
    std::vector<OpenList> lists_;
    // The marker of the current list item, printed by the item's first paragraph and then cleared,
    // so that later paragraphs of the item get none.
    std::string pendingMarker_;
    ParagraphBuilder builder_;
};

// Maps each font-face name to its family, with surrounding quotes removed ("'Liberation Serif'"
// becomes Liberation Serif). This runs for both XML parts, and a later face with the same name
// replaces the earlier one.
void OdtReader::loadFonts(const pugi::xml_node& root) {
    for (pugi::xml_node face : root.child("office:font-face-decls").children("style:font-face")) {
        std::string family = attr(face, "svg:font-family");
        if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"')) {
            family = family.substr(1, family.size() - 2);
        }
        fontFamilies_[attr(face, "style:name")] = family;
    }
}

// Sets only the properties whose attributes are present, so the rest stay unset. A null node gives
// empty properties.
RunProperties readTextProps(const pugi::xml_node& n,
                            const std::map<std::string, std::string>& fonts) {
    RunProperties p;
    if (!n)
        return p;
    if (auto a = n.attribute("style:font-name")) {
        auto found = fonts.find(a.as_string());
        // A font name missing from the face table is used as the family itself.
        p.family = found != fonts.end() ? found->second : std::string(a.as_string());
    } else if (auto f = n.attribute("fo:font-family")) {
        p.family = f.as_string();
    }
    if (auto a = n.attribute("fo:font-size")) {
        const std::string_view v = a.as_string();
        // A percentage becomes a fraction ("120%" gives 1.2). An absolute size is kept only when
        // it lies strictly between 0 and 1638 points.
        if (v.ends_with("%"))
            p.sizePercent = std::atof(a.as_string()) / 100;
        else if (auto size = length(v); size && *size > 0 && *size < 1638)
            p.size = size;
    }
    if (auto a = n.attribute("fo:font-weight")) {
        const std::string_view v = a.as_string();
        // "bold" or a numeric weight of 600 or more is bold. "normal" parses as 0, so it is not
        // bold.
        p.bold = v == "bold" || std::atoi(a.as_string()) >= 600;
    }
    if (auto a = n.attribute("fo:font-style")) {
        const std::string_view v = a.as_string();
        p.italic = v == "italic" || v == "oblique";
    }
    if (auto a = n.attribute("style:text-underline-style")) {
        const std::string_view v = a.as_string();
        const std::string_view type = n.attribute("style:text-underline-type").as_string();
        // Any underline style other than "none" underlines: doubled when the type is "double",
        // single otherwise.
        p.underline = v == "none"        ? LineStyle::none
                      : type == "double" ? LineStyle::doubled
                                         : LineStyle::single;
    }
    if (auto a = n.attribute("style:text-line-through-style")) {
        p.strikethrough =
            std::string_view(a.as_string()) == "none" ? LineStyle::none : LineStyle::single;
    }
    if (auto a = n.attribute("fo:color")) {
        if (auto color = hexColor(a.as_string()))
            p.color = color; // an unreadable colour inherits
    }
    if (auto a = n.attribute("text:display"))
        p.hidden = std::string_view(a.as_string()) == "none";
    return p;
}

// As with text properties, absent attributes leave fields unset. "start" and any unknown alignment
// read as left, and "end" reads as right.
ParagraphProperties readParaProps(const pugi::xml_node& n) {
    ParagraphProperties p;
    if (!n)
        return p;
    if (auto a = n.attribute("fo:text-align")) {
        const std::string_view v = a.as_string();
        p.alignment = v == "center"                ? TextAlignment::center
                      : v == "end" || v == "right" ? TextAlignment::right
                      : v == "justify"             ? TextAlignment::justified
                                                   : TextAlignment::left;
    }
    p.left = length(attr(n, "fo:margin-left"));
    p.right = length(attr(n, "fo:margin-right"));
    p.firstLine = length(attr(n, "fo:text-indent"));
    p.before = length(attr(n, "fo:margin-top"));
    p.after = length(attr(n, "fo:margin-bottom"));
    return p;
}

// Handles three kinds of entries: named or automatic styles keyed by name, the paragraph default
// style laid over the current defaults, and list styles. A same-named style loaded later replaces
// the earlier one, so automatic styles from content.xml win over styles.xml.
void OdtReader::loadStyles(const pugi::xml_node& container) {
    for (pugi::xml_node n : container.children()) {
        if (named(n, "style:style")) {
            OdtStyle style;
            style.parent = attr(n, "style:parent-style-name");
            style.listStyle = attr(n, "style:list-style-name");
            style.text = readTextProps(n.child("style:text-properties"), fontFamilies_);
            style.paragraph = readParaProps(n.child("style:paragraph-properties"));
            styles_[attr(n, "style:name")] = std::move(style);
        } else if (named(n, "style:default-style") &&
                   std::string_view(attr(n, "style:family")) == "paragraph") {
            defaultText_.over(readTextProps(n.child("style:text-properties"), fontFamilies_));
            defaultPara_.over(readParaProps(n.child("style:paragraph-properties")));
        } else if (named(n, "text:list-style")) {
            std::vector<ListLevel> levels(10);
            for (pugi::xml_node level : n.children()) {
                // text:level is 1-based. A missing or out-of-range level (anything outside 1..10)
                // is skipped.
                const int index = level.attribute("text:level").as_int() - 1;
                if (index < 0 || index >= 10)
                    continue;
                ListLevel& l = levels[static_cast<size_t>(index)];
                if (named(level, "text:list-level-style-number")) {
                    l.bullet = false;
                    const std::string_view format = attr(level, "style:num-format");
                    // An empty num-format shows no number, only the prefix and suffix. "1" and any
                    // other unknown format count in decimal.
                    l.format = format == "a"    ? NumberFormat::lowerLetter
                               : format == "A"  ? NumberFormat::upperLetter
                               : format == "i"  ? NumberFormat::lowerRoman
                               : format == "I"  ? NumberFormat::upperRoman
                               : format.empty() ? NumberFormat::none
                                                : NumberFormat::decimal;
                    l.prefix = attr(level, "style:num-prefix");
                    l.suffix = attr(level, "style:num-suffix");
                    if (auto start = level.attribute("text:start-value"))
                        l.start = start.as_int(1);
                } else if (named(level, "text:list-level-style-bullet")) {
                    l.bullet = true;
                    l.bulletChar = visibleBullet(attr(level, "text:bullet-char"));
                }
            }
            listStyles_[attr(n, "style:name")] = std::move(levels);
        }
    }
}

void OdtReader::inlineContent(const pugi::xml_node& parent, const RunProperties& props, int depth) {
    // Content nested deeper than maxXmlNesting is dropped rather than read.
    if (depth > maxXmlNesting)
        return;
    // All direct text of this element shares one style, computed once from `props`.
    const CharacterStyle style = builder_.characterStyle(props);
    for (pugi::xml_node n : parent.children()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            // Runs of white space collapse to one, as in the format's own rules.
            std::string text;
            for (const char* c = n.value(); *c != 0; ++c) {
                const bool space = *c == ' ' || *c == '\n' || *c == '\t' || *c == '\r';
                if (space) {
                    // White space before any text is dropped while no paragraph is open. Otherwise
                    // a run of white space becomes one space. For example, "  a \n b" in an open
                    // paragraph gives " a b".
                    if (text.empty() ? !builder_.paragraphOpen() : text.back() == ' ')
                        continue;
                    text.push_back(' ');
                } else {
                    text.push_back(*c);
                }
            }
            builder_.append(text, style);
            continue;
        }
        if (n.type() != pugi::node_element)
            continue;
        const std::string_view name = n.name();
        if (name == "text:span") {
            RunProperties inner = props;
            // A span's style chain is laid over the enclosing run properties, so properties it
            // does not set carry through.
            inner.over(inheritedProperties(styles_, attr(n, "text:style-name"), &OdtStyle::text));
            inlineContent(n, inner, depth + 1);
        } else if (name == "text:a" || name == "text:meta" || name == "text:ruby" ||
                   name == "text:ruby-base") {
            inlineContent(n, props, depth + 1);
        } else if (name == "text:s") {
            // text:s stands for text:c spaces. A missing count means 1, and the count is held
            // between 1 and 1000.
            const int count = std::clamp(n.attribute("text:c").as_int(1), 1, 1000);
            builder_.append(std::string(static_cast<size_t>(count), ' '), style);
        } else if (name == "text:tab") {
            builder_.append("\t", style);
        } else if (name == "text:line-break") {
            builder_.lineBreak(style);
        } else if (name == "draw:frame") {
            // Text boxes (image captions) hold paragraphs of visible text.
            for (pugi::xml_node box : n.children("draw:text-box")) {
                for (pugi::xml_node inner : box.children()) {
                    if (named(inner, "text:p") || named(inner, "text:h")) {
                        // A space separates each box paragraph from text already in the open
                        // paragraph.
                        if (builder_.paragraphOpen())
                            builder_.append(" ", style);
                        inlineContent(inner, props, depth + 1);
                    }
                }
            }
        } else if (name == "text:note" || name == "office:annotation" || name == "text:ruby-text") {
            continue;
        } else if (name.starts_with("text:") && name.find("-") != std::string_view::npos &&
                   (name.ends_with("-name") || name.ends_with("-number") ||
                    name == "text:page-count" || name.ends_with("-date") ||
                    name.ends_with("-time") || name == "text:sequence")) {
            inlineContent(n, props, depth + 1); // fields show their stored value
        } else if (name == "text:sequence" || name == "text:date" || name == "text:time" ||
                   name == "text:page-number" || name == "text:title" || name == "text:subject") {
            inlineContent(n, props, depth + 1);
        }
    }
}

// Paragraph and run properties start from the document defaults, with the style chain laid over
// them.
void OdtReader::paragraph(const pugi::xml_node& p, int headingLevel) {
    const std::string styleName = attr(p, "text:style-name");
    ParagraphProperties para = defaultPara_;
    para.over(inheritedProperties(styles_, styleName, &OdtStyle::paragraph));
    RunProperties text = defaultText_;
    text.over(inheritedProperties(styles_, styleName, &OdtStyle::text));
    ParagraphStyle style = para.paragraphStyle();
    if (!pendingMarker_.empty()) {
        const double indent = 36.0 * static_cast<double>(lists_.size());
        style.headIndent = std::max(style.headIndent, indent);
        style.firstLineHeadIndent = style.headIndent - 18;
        style.tabStops = {{style.headIndent, TextAlignment::left}};
    }
    builder_.beginParagraph(style, text, headingLevel);
    if (!pendingMarker_.empty()) {
        // The marker is written in the paragraph's own run formatting.
        builder_.append(pendingMarker_ + "\t", builder_.characterStyle(text));
        pendingMarker_.clear();
    }
    inlineContent(p, text, 0);
    builder_.endParagraph();
}

void OdtReader::list(const pugi::xml_node& node, int depth) {
    // A nested list without a style of its own uses the enclosing list's style. Its level is its
    // depth on the stack, with the outermost list at level 0.
    std::string style = attr(node, "text:style-name");
    if (style.empty() && !lists_.empty())
        style = lists_.back().style;
    lists_.push_back({style, 0});
    const size_t level = lists_.size() - 1;
    for (pugi::xml_node item : node.children()) {
        if (!named(item, "text:list-item") && !named(item, "text:list-header"))
            continue;
        // A list header gets no marker, but its blocks are still read.
        if (named(item, "text:list-item")) {
            ListLevel format;
            auto found = listStyles_.find(lists_.back().style);
            // An unknown style, or a level beyond its ten, gives a default bullet level.
            if (found != listStyles_.end() && level < found->second.size())
                format = found->second[level];
            long& counter = lists_.back().counter;
            // text:start-value stores one less than the value so that the increment below lands on
            // it. For example, a start value of 5 sets the counter to 4, and the item shows 5.
            if (auto start = item.attribute("text:start-value"))
                counter = start.as_int() - 1;
            // The first item takes the level's start. Each later item adds one to the previous
            // count.
            counter = counter == 0 ? format.start : counter + 1;
            pendingMarker_ = format.bullet ? format.bulletChar
                                           : format.prefix + formatCounter(counter, format.format) +
                                                 format.suffix;
        }
        blocks(item, depth + 1);
        // An item with no paragraph leaves no marker behind for whatever follows it.
        pendingMarker_.clear();
    }
    lists_.pop_back();
}

void OdtReader::table(const pugi::xml_node& node, int depth) {
    // Rows come from direct children and from header, row and group wrappers, in document order.
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node n : node.children()) {
        if (named(n, "table:table-row"))
            rows.push_back(n);
        else if (named(n, "table:table-header-rows") || named(n, "table:table-rows") ||
                 named(n, "table:table-row-group")) {
            for (pugi::xml_node r : n.children("table:table-row"))
                rows.push_back(r);
        }
    }
    std::vector<pugi::xml_node> cells;
    for (pugi::xml_node row : rows) {
        cells.clear();
        for (pugi::xml_node cell : row.children()) {
            // Covered cells are kept, so each row has as many tab-separated fields as its grid has
            // columns.
            if (named(cell, "table:table-cell") || named(cell, "table:covered-table-cell"))
                cells.push_back(cell);
        }
        // The cells vector is reused for every row, and readCell indexes into it while the row is
        // built.
        builder_.tableRow(cells.size(), [&](size_t i) { blocks(cells[i], depth + 1); });
    }
}

void OdtReader::blocks(const pugi::xml_node& parent, int depth) {
    forEachChildElement(parent, depth, [&](const pugi::xml_node& n) {
        const std::string_view name = n.name();
        if (name == "text:p") {
            paragraph(n, 0);
        } else if (name == "text:h") {
            // A heading's outline level is held to 1..6, and a missing level means 1.
            paragraph(n, std::clamp(n.attribute("text:outline-level").as_int(1), 1, 6));
        } else if (name == "text:list") {
            list(n, depth + 1);
        } else if (name == "table:table") {
            table(n, depth + 1);
        } else if (name == "text:section" || name == "text:index-body" ||
                   name == "text:table-of-content" || name == "text:soft-page-break") {
            // A table of contents is read only through its index body. Sections and similar
            // containers are read as blocks, and other elements are ignored.
            blocks(name == "text:table-of-content" ? n.child("text:index-body") : n, depth + 1);
        }
    });
}

AttributedString OdtReader::read() {
    // styles.xml is optional. If it fails to parse, the document is read with default styles.
    if (auto styles = zip_.read("styles.xml")) {
        pugi::xml_document doc;
        try {
            parseXml(doc, *styles);
            pugi::xml_node root = doc.child("office:document-styles");
            loadFonts(root);
            loadStyles(root.child("office:styles"));
        } catch (const DocumentError&) {
            // Without named styles the text still reads, plainer.
        }
    }
    // content.xml, its root element and office:text are all required; without any of them a
    // DocumentError is thrown.
    auto content = zip_.read("content.xml");
    if (!content)
        throw DocumentError("odt: no content");
    pugi::xml_document doc;
    parseXml(doc, *content);
    pugi::xml_node root = doc.child("office:document-content");
    if (!root)
        throw DocumentError("odt: no document content");
    loadFonts(root);
    loadStyles(root.child("office:automatic-styles"));
    pugi::xml_node text = root.child("office:body").child("office:text");
    if (!text)
        throw DocumentError("odt: no text body");
    blocks(text, 0);
    return builder_.finish();
}

} // namespace

// Each call builds a new reader, so no fonts, styles or list state carry from one document to the
// next.
AttributedString readOdt(std::string_view bytes) {
    return OdtReader(bytes).read();
}

} // namespace vrix
