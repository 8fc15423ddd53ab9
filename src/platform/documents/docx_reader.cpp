/*
 * Turns the bytes of a Word package into styled text. read() finds the main part through the
 * package relationships, then loads the theme's font names, the styles and the numbering
 * definitions from that part's directory. It then streams the body through XmlBodySplitter, so
 * each top-level element is parsed on its own and walked by blockChildren, paragraph or table,
 * inlineChildren and run into one ParagraphBuilder. A run's formatting is layered: document
 * defaults, the paragraph style, the list level, the run style, then direct properties. List
 * counters and the open-field state live on the reader and carry across paragraphs, so the body
 * must be fed in document order.
 */
#include "platform/documents/docx_reader.h"

#include "platform/documents/document_error.h"
#include "platform/documents/formatting_properties.h"
#include "platform/documents/list_markers.h"
#include "platform/documents/paragraph_builder.h"
#include "platform/documents/symbol_font.h"
#include "platform/documents/xml_body_splitter.h"
#include "platform/documents/xml_document.h"
#include "platform/documents/zip_archive.h"
#include "platform/text/utf8.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vrix {

namespace {

// Compares the local name only, so an element matches whatever namespace prefix the document uses;
// text and other non-element nodes never match.
bool named(const pugi::xml_node& node, const char* local) {
    return node.type() == pugi::node_element && std::strcmp(localName(node), local) == 0;
}

// Looks the attribute up by local name; when it is absent the result is an empty string, which the
// callers treat as "not given".
const char* attr(const pugi::xml_node& node, const char* local) {
    return attributeNamed(node, local).as_string();
}

// w:b, w:i and friends: present means on unless w:val says 0, false or off.
bool toggle(const pugi::xml_node& node) {
    // <w:b/> gives true and <w:b w:val="false"/> gives false; any other value, such as "1" or
    // "true", counts as on.
    const pugi::xml_attribute val = attributeNamed(node, "val");
    if (!val) {
        return true;
    }
    const std::string_view v = val.as_string();
    return !(v == "0" || v == "false" || v == "off");
}

// Word stores these lengths in twentieths of a point: left="720" gives 36 pt. A missing or
// non-numeric attribute reads as 0.
double twips(const pugi::xml_node& node, const char* local) {
    return std::atof(attr(node, local)) / 20.0;
}

// Accepts exactly six hex digits in either case: "FF8000" gives red 1.0, green 128/255, blue 0.
// Any other length or any non-hex character yields no colour.
std::optional<Color> hexColor(std::string_view hex) {
    if (hex.size() != 6) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : hex) {
        // Each digit shifts the earlier ones up four bits, so after six digits red sits in bits 16
        // to 23 and blue in the low byte.
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return Color::rgba(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
                       (value & 0xFF) / 255.0);
}

// Word's paragraph properties: the layout, and the list and outline level the paragraph is in.
struct WordParagraph {
    ParagraphProperties layout;
    std::optional<int> numId, level, outlineLevel;

    // Layers o on top of this: o's set fields win and its unset ones keep ours, so applying over
    // from the broadest source to the most specific leaves the most specific value.
    void over(const WordParagraph& o) {
        layout.over(o.layout);
        if (o.numId)
            numId = o.numId;
        if (o.level)
            level = o.level;
        if (o.outlineLevel)
            outlineLevel = o.outlineLevel;
    }
};

// Kept in styles_ by styleId; a paragraph style supplies both run and paragraph properties to the
// paragraphs that name it, a character style only its run properties.
struct Style {
    std::string parent; // the style it is based on
    std::string name;
    RunProperties run;
    WordParagraph paragraph;
};

// An abstract list: how each level's marker reads, and the indents each level's items take.
struct AbstractList {
    ListLevelFormats markers;
    // Indexed by w:ilvl 0 to 8; levels the numbering part does not define keep a
    // default-constructed WordParagraph.
    std::array<WordParagraph, 9> paragraphs;
};

// The Latin typefaces of the theme's major and minor schemes; they stay empty when the theme is
// missing or broken, and then theme-based rFonts set no family.
struct ThemeFonts {
    std::string major = "", minor = "";
};

// Reads only the elements handled below; any other child leaves its property as a
// default-constructed RunProperties has it, so a lower layer can show through when the result is
// layered with over.
RunProperties readRunProperties(const pugi::xml_node& rPr, const ThemeFonts& theme) {
    RunProperties p;
    for (pugi::xml_node n : rPr.children()) {
        const std::string_view name = localName(n);
        if (name == "rFonts") {
            // Family choice order: ascii, then hAnsi, then the theme font named by asciiTheme
            // ("majorHAnsi" picks the major font, "minorAscii" the minor one). The eastAsia and cs
            // slots are not consulted.
            std::string family = attr(n, "ascii");
            if (family.empty())
                family = attr(n, "hAnsi");
            if (family.empty()) {
                const std::string_view themed = attr(n, "asciiTheme");
                if (themed.starts_with("major"))
                    family = theme.major;
                else if (themed.starts_with("minor"))
                    family = theme.minor;
            }
            if (!family.empty())
                p.family = family;
        } else if (name == "sz") {
            // sz is in half-points: val="24" gives 12 pt. Zero, negative or unparsable values, and
            // values of 3276 or more, are ignored.
            const double half = std::atof(attr(n, "val"));
            if (half > 0 && half < 3276)
                p.size = half / 2;
        } else if (name == "b") {
            p.bold = toggle(n);
        } else if (name == "i") {
            p.italic = toggle(n);
        } else if (name == "vanish") {
            p.hidden = toggle(n);
        } else if (name == "strike") {
            p.strikethrough = toggle(n) ? LineStyle::single : LineStyle::none;
        } else if (name == "dstrike") {
            p.strikethrough = toggle(n) ? LineStyle::doubled : LineStyle::none;
        } else if (name == "u") {
            // Only none, double and thick are told apart; every other underline kind, and a u
            // without val, becomes single.
            const std::string_view v = attr(n, "val");
            p.underline = v == "none"     ? LineStyle::none
                          : v == "double" ? LineStyle::doubled
                          : v == "thick"  ? LineStyle::thick
                                          : LineStyle::single;
        } else if (name == "color") {
            const std::string_view v = attr(n, "val");
            // "auto" clears any colour from lower layers so the default shows; a malformed value
            // also ends as no colour.
            p.color = v == "auto" ? std::optional<Color>() : hexColor(v);
        }
    }
    return p;
}

// As with runs, only the elements handled below are read; anything else leaves its field unset in
// the returned WordParagraph.
WordParagraph readParagraphProperties(const pugi::xml_node& pPr) {
    WordParagraph word;
    ParagraphProperties& p = word.layout;
    for (pugi::xml_node n : pPr.children()) {
        const std::string_view name = localName(n);
        if (name == "jc") {
            const std::string_view v = attr(n, "val");
            if (v == "center")
                p.alignment = TextAlignment::center;
            else if (v == "right" || v == "end")
                p.alignment = TextAlignment::right;
            else if (v == "both" || v == "distribute")
                p.alignment = TextAlignment::justified;
            else
                p.alignment = TextAlignment::left;
        } else if (name == "ind") {
            // start and end are read after left and right, so they win when both are present.
            // hanging overrides firstLine and is stored negative: hanging="360" gives firstLine
            // -18 pt.
            if (attributeNamed(n, "left"))
                p.left = twips(n, "left");
            if (attributeNamed(n, "start"))
                p.left = twips(n, "start");
            if (attributeNamed(n, "right"))
                p.right = twips(n, "right");
            if (attributeNamed(n, "end"))
                p.right = twips(n, "end");
            if (attributeNamed(n, "firstLine"))
                p.firstLine = twips(n, "firstLine");
            if (attributeNamed(n, "hanging"))
                p.firstLine = -twips(n, "hanging");
        } else if (name == "spacing") {
            if (attributeNamed(n, "before"))
                p.before = twips(n, "before");
            if (attributeNamed(n, "after"))
                p.after = twips(n, "after");
            if (attributeNamed(n, "line")) {
                const double line = std::atof(attr(n, "line"));
                const std::string_view rule = attr(n, "lineRule");
                // "auto" is in 240ths of a line; exact and atLeast in twips. We keep only the
                // extra space, approximated against a 12 pt line.
                const double points =
                    rule.empty() || rule == "auto" ? (line / 240.0 - 1) * 14.4 : line / 20.0 - 14.4;
                // A line tighter than single is clamped to no extra space: auto 200 gives (200/240
                // - 1) x 14.4 = -2.4, stored as 0; auto 360 gives 7.2 pt.
                p.line = std::max(0.0, points);
            }
        } else if (name == "numPr") {
            // numId and ilvl are read separately, so a paragraph can set one and take the other
            // from its style.
            if (pugi::xml_node id = childNamed(n, "numId"))
                word.numId = std::atoi(attr(id, "val"));
            if (pugi::xml_node lvl = childNamed(n, "ilvl"))
                word.level = std::atoi(attr(lvl, "val"));
        } else if (name == "outlineLvl") {
            word.outlineLevel = std::atoi(attr(n, "val"));
        }
    }
    return word;
}

// Maps w:numFmt; any value not listed here, including an empty one, numbers in decimal.
NumberFormat numberFormat(std::string_view v) {
    if (v == "bullet")
        return NumberFormat::bullet;
    if (v == "lowerLetter")
        return NumberFormat::lowerLetter;
    if (v == "upperLetter")
        return NumberFormat::upperLetter;
    if (v == "lowerRoman")
        return NumberFormat::lowerRoman;
    if (v == "upperRoman")
        return NumberFormat::upperRoman;
    if (v == "none")
        return NumberFormat::none;
    return NumberFormat::decimal;
}

// Encodes one code point; zero, surrogate halves and values above U+10FFFF give an empty string,
// so they add nothing to the text.
std::string utf8Of(unsigned code) {
    std::string out;
    if (code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
        appendUtf8(out, code);
    return out;
}

// Single use: one instance reads one package through read(), and its members hold that read's
// state.
class DocxReader {
public:
    explicit DocxReader(std::string_view bytes) : zip_(bytes) {}
    AttributedString read();

private:
    std::optional<std::string> part(const std::string& name);
    void loadTheme();
    void loadStyles();
    void loadNumbering();
    int headingLevel(const std::string& styleId, const WordParagraph& p) const;

    void blockChildren(const pugi::xml_node& parent, int depth);
    void paragraph(const pugi::xml_node& p);
    void inlineChildren(const pugi::xml_node& parent, const RunProperties& paragraphRun, int depth);
    void run(const pugi::xml_node& r, const RunProperties& paragraphRun);
    void table(const pugi::xml_node& tbl, int depth);
    std::string listMarker(int numId, int level);

    ZipArchive zip_;
    // The main part's directory with its trailing slash; read() sets it before the theme, styles
    // and numbering parts are looked up relative to it.
    std::string directory_ = "word/";
    ThemeFonts theme_;
    RunProperties defaultRun_;
    WordParagraph defaultParagraph_;
    std::map<std::string, Style> styles_;
    std::string defaultParagraphStyle_;
    // Maps each w:num's numId to the abstractNumId it names; a later num with the same numId
    // replaces the earlier one.
    std::map<int, std::string> numToAbstract_;
    std::map<std::string, AbstractList> abstractLists_;
    // Keyed by abstract list id, so several numIds sharing one abstract list continue a single
    // numbering sequence.
    std::map<std::string, ListCounters> counters_;

    // Complex fields: between begin and separate is the instruction, hidden from view.
    int fieldDepth_ = 0;
    // A field can span several runs and paragraphs, so this state outlives each run() call.
    bool fieldInstruction_ = false;

    ParagraphBuilder builder_;
};

std::optional<std::string> DocxReader::part(const std::string& name) {
    return zip_.read(name);
}

void DocxReader::loadTheme() {
    // Only theme1.xml is consulted; a missing theme is not an error.
    auto text = part(directory_ + "theme/theme1.xml");
    if (!text)
        return;
    pugi::xml_document doc;
    try {
        parseXml(doc, *text);
    } catch (const DocumentError&) {
        return; // a broken theme costs only its font names
    }
    pugi::xml_node scheme =
        childNamed(childNamed(childNamed(doc, "theme"), "themeElements"), "fontScheme");
    theme_.major = attr(childNamed(childNamed(scheme, "majorFont"), "latin"), "typeface");
    theme_.minor = attr(childNamed(childNamed(scheme, "minorFont"), "latin"), "typeface");
}

void DocxReader::loadStyles() {
    auto text = part(directory_ + "styles.xml");
    if (!text)
        return;
    pugi::xml_document doc;
    // Unlike the theme, a styles part that fails to parse throws DocumentError out of read().
    parseXml(doc, *text);
    pugi::xml_node root = childNamed(doc, "styles");
    if (pugi::xml_node defaults = childNamed(root, "docDefaults")) {
        // The document defaults become the bottom layer under every paragraph's style and direct
        // formatting.
        defaultRun_ =
            readRunProperties(childNamed(childNamed(defaults, "rPrDefault"), "rPr"), theme_);
        defaultParagraph_ =
            readParagraphProperties(childNamed(childNamed(defaults, "pPrDefault"), "pPr"));
    }
    for (pugi::xml_node node : root.children()) {
        if (!named(node, "style"))
            continue;
        Style style;
        style.parent = attr(childNamed(node, "basedOn"), "val");
        style.name = attr(childNamed(node, "name"), "val");
        style.run = readRunProperties(childNamed(node, "rPr"), theme_);
        style.paragraph = readParagraphProperties(childNamed(node, "pPr"));
        const std::string id = attr(node, "styleId");
        const std::string_view isDefault = attr(node, "default");
        // Only a paragraph style flagged default is remembered; it serves paragraphs without
        // pStyle. If several are flagged, the last one wins.
        if (std::string_view(attr(node, "type")) == "paragraph" &&
            (isDefault == "1" || isDefault == "true" || isDefault == "on")) {
            defaultParagraphStyle_ = id;
        }
        // A repeated styleId replaces the earlier entry.
        styles_[id] = std::move(style);
    }
}

void DocxReader::loadNumbering() {
    auto text = part(directory_ + "numbering.xml");
    if (!text)
        return;
    pugi::xml_document doc;
    parseXml(doc, *text);
    pugi::xml_node root = childNamed(doc, "numbering");
    for (pugi::xml_node node : root.children()) {
        if (named(node, "abstractNum")) {
            AbstractList list;
            for (pugi::xml_node lvl : node.children()) {
                if (!named(lvl, "lvl"))
                    continue;
                // Levels outside 0 to 8 are skipped because markers and paragraphs hold nine
                // entries each. Without a start element, level.start keeps its default.
                const int index = std::atoi(attr(lvl, "ilvl"));
                if (index < 0 || index > 8)
                    continue;
                ListLevelFormat& level = list.markers[static_cast<size_t>(index)];
                if (pugi::xml_node start = childNamed(lvl, "start")) {
                    level.start = std::atol(attr(start, "val"));
                }
                level.format = numberFormat(attr(childNamed(lvl, "numFmt"), "val"));
                level.text = attr(childNamed(lvl, "lvlText"), "val");
                list.paragraphs[static_cast<size_t>(index)] =
                    readParagraphProperties(childNamed(lvl, "pPr"));
            }
            // A later abstractNum with the same id replaces the earlier list.
            abstractLists_[attr(node, "abstractNumId")] = std::move(list);
        } else if (named(node, "num")) {
            numToAbstract_[std::atoi(attr(node, "numId"))] =
                attr(childNamed(node, "abstractNumId"), "val");
        }
    }
}

// Returns 1 to 6 for a heading and 0 otherwise. An outline level from 0 to 5 wins (outlineLvl 2
// gives 3); otherwise the style's name, or the id when the style is unknown, is compared in lower
// case: "Title" gives 1, "heading 3" or "Heading3" gives 3, "heading 7" gives 0.
int DocxReader::headingLevel(const std::string& styleId, const WordParagraph& p) const {
    if (p.outlineLevel && *p.outlineLevel >= 0 && *p.outlineLevel < 6) {
        return *p.outlineLevel + 1;
    }
    auto found = styles_.find(styleId);
    std::string name = found != styles_.end() ? found->second.name : styleId;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "title")
        return 1;
    if (name.starts_with("heading") && name.size() >= 8) {
        // Index 7 is just past "heading"; a space there is skipped so both spellings parse, and
        // atoi stops at the first non-digit.
        const int level = std::atoi(name.c_str() + 7 + (name[7] == ' ' ? 1 : 0));
        if (level >= 1 && level <= 6)
            return level;
    }
    return 0;
}

// Empty when the numId or its abstract list is unknown, so the paragraph shows no marker;
// otherwise the abstract list's counter advances at this level and formats the marker from that
// list's level formats.
std::string DocxReader::listMarker(int numId, int level) {
    auto abstractId = numToAbstract_.find(numId);
    if (abstractId == numToAbstract_.end())
        return {};
    auto list = abstractLists_.find(abstractId->second);
    if (list == abstractLists_.end())
        return {};
    return counters_[abstractId->second].next(list->second.markers, level);
}

void DocxReader::paragraph(const pugi::xml_node& p) {
    pugi::xml_node pPr = childNamed(p, "pPr");
    // A paragraph without pStyle takes the default paragraph style, so its heading level and
    // inherited formatting come from that style.
    std::string styleId = attr(childNamed(pPr, "pStyle"), "val");
    if (styleId.empty())
        styleId = defaultParagraphStyle_;
    WordParagraph props = defaultParagraph_;
    props.over(inheritedProperties(styles_, styleId, &Style::paragraph));
    const WordParagraph direct = readParagraphProperties(pPr);
    // A list level's indents sit under the paragraph's own.
    std::string marker;
    // Direct numPr wins over the style's; a numId of 0, or none at all, means the paragraph is not
    // a list item.
    const int numId = direct.numId.value_or(props.numId.value_or(0));
    const int level = direct.level.value_or(props.level.value_or(0));
    if (numId > 0) {
        marker = listMarker(numId, level);
        // A level outside 0 to 8 still gets a marker from listMarker but no list indents.
        if (auto a = numToAbstract_.find(numId); a != numToAbstract_.end()) {
            if (auto l = abstractLists_.find(a->second);
                l != abstractLists_.end() && level >= 0 && level <= 8) {
                props.over(l->second.paragraphs[static_cast<size_t>(level)]);
            }
        }
    }
    props.over(direct);

    // The paragraph's base run comes only from the defaults and the paragraph style; the pPr's own
    // rPr describes the paragraph mark and is applied only to the marker below.
    RunProperties paragraphRun = defaultRun_;
    paragraphRun.over(inheritedProperties(styles_, styleId, &Style::run));

    ParagraphStyle style = props.layout.paragraphStyle();
    // The marker is followed by a tab, and addListTabStop gives that tab a stop so the text after
    // the marker lines up.
    if (!marker.empty())
        addListTabStop(style);
    builder_.beginParagraph(style, paragraphRun, headingLevel(styleId, props));
    if (!marker.empty()) {
        RunProperties markRun = paragraphRun;
        markRun.over(readRunProperties(childNamed(pPr, "rPr"), theme_));
        // A decimal first-level item, for instance, begins with its marker text such as "1." and
        // then a tab, styled like the paragraph mark.
        builder_.append(marker + "\t", builder_.characterStyle(markRun));
    }
    inlineChildren(p, paragraphRun, 0);
    builder_.endParagraph();
}

void DocxReader::inlineChildren(const pugi::xml_node& parent, const RunProperties& paragraphRun,
                                int depth) {
    // Descends only into containers that hold visible runs, one depth level deeper each time;
    // forEachChildElement is given that depth.
    forEachChildElement(parent, depth, [&](const pugi::xml_node& n) {
        const std::string_view name = localName(n);
        if (name == "r") {
            run(n, paragraphRun);
        } else if (name == "hyperlink" || name == "ins" || name == "moveTo" || name == "smartTag" ||
                   name == "fldSimple" || name == "customXml" || name == "bdo" || name == "dir") {
            inlineChildren(n, paragraphRun, depth + 1);
        } else if (name == "sdt") {
            inlineChildren(childNamed(n, "sdtContent"), paragraphRun, depth + 1);
        }
        // del, moveFrom: removed text, not shown. pPr, bookmarks, proofing marks: nothing.
    });
}

void DocxReader::run(const pugi::xml_node& r, const RunProperties& paragraphRun) {
    // Layers the paragraph's run, then the run style named by rStyle, then the direct rPr; the
    // resulting character style serves every child of this run.
    RunProperties props = paragraphRun;
    pugi::xml_node rPr = childNamed(r, "rPr");
    if (pugi::xml_node rStyle = childNamed(rPr, "rStyle")) {
        props.over(inheritedProperties(styles_, attr(rStyle, "val"), &Style::run));
    }
    props.over(readRunProperties(rPr, theme_));
    const CharacterStyle style = builder_.characterStyle(props);
    for (pugi::xml_node n : r.children()) {
        if (n.type() != pugi::node_element)
            continue;
        const std::string_view name = localName(n);
        // fldChar adds no text itself: begin hides what follows as the field instruction, separate
        // ends the instruction so the field's result shows, and end closes the field.
        if (name == "fldChar") {
            const std::string_view type = attr(n, "fldCharType");
            if (type == "begin") {
                ++fieldDepth_;
                fieldInstruction_ = true;
            } else if (type == "separate") {
                fieldInstruction_ = false;
            } else if (type == "end" && fieldDepth_ > 0) {
                --fieldDepth_;
                fieldInstruction_ = false;
            }
            continue;
        }
        // Every text, tab, break or symbol inside a field instruction is dropped.
        if (fieldInstruction_)
            continue;
        if (name == "t") {
            builder_.append(n.text().get(), style);
        } else if (name == "tab" || name == "ptab") {
            builder_.append("\t", style);
        } else if (name == "br" || name == "cr") {
            // A break inside a paragraph, not the start of a new one.
            builder_.lineBreak(style);
        } else if (name == "noBreakHyphen") {
            builder_.append("\u2011", style);
        } else if (name == "sym") {
            // The char attribute is hexadecimal, so "F0B7" gives 0xF0B7.
            const auto code = static_cast<unsigned>(std::strtoul(attr(n, "char"), nullptr, 16));
            const std::string_view font = attr(n, "font");
            if (font == "Symbol") {
                builder_.append(symbolFontCharacter(code), style);
            } else if (code < 0xE000 || code > 0xF8FF) {
                builder_.append(utf8Of(code), style);
            }
            // Other symbol fonts (Wingdings...) draw pictures we have no character for.
        }
        // delText, instrText, drawings, footnote references: not part of the visible text.
    }
}

void DocxReader::table(const pugi::xml_node& tbl, int depth) {
    // Reused for every row; it holds one row's cells while that row's tableRow call runs.
    std::vector<pugi::xml_node> cells;
    for (pugi::xml_node tr : tbl.children()) {
        if (!named(tr, "tr"))
            continue;
        cells.clear();
        for (pugi::xml_node tc : tr.children()) {
            if (named(tc, "tc"))
                cells.push_back(tc);
            else if (named(tc, "sdt"))
                cells.push_back(childNamed(childNamed(tc, "sdtContent"), "tc"));
        }
        // ParagraphBuilder lays out the row; the callback reads cell i's paragraphs and nested
        // tables through blockChildren.
        builder_.tableRow(cells.size(), [&](size_t i) { blockChildren(cells[i], depth + 1); });
    }
}

// Content controls, custom XML and tracked insertions are opened so their paragraphs show; any
// other body element, tracked deletions included, adds nothing.
void DocxReader::blockChildren(const pugi::xml_node& parent, int depth) {
    forEachChildElement(parent, depth, [&](const pugi::xml_node& n) {
        const std::string_view name = localName(n);
        if (name == "p") {
            paragraph(n);
        } else if (name == "tbl") {
            table(n, depth + 1);
        } else if (name == "sdt") {
            blockChildren(childNamed(n, "sdtContent"), depth + 1);
        } else if (name == "customXml" || name == "ins" || name == "moveTo") {
            blockChildren(n, depth + 1);
        }
    });
}

AttributedString DocxReader::read() {
    // The main part is named by the package relationships; Word always calls it
    // word/document.xml, which is the fallback.
    std::string mainPart = "word/document.xml";
    // A relationships part that is missing or fails to parse leaves the fallback name in place.
    if (auto rels = part("_rels/.rels")) {
        pugi::xml_document doc;
        try {
            parseXml(doc, *rels);
            for (pugi::xml_node rel : childNamed(doc, "Relationships").children()) {
                const std::string_view type = attr(rel, "Type");
                if (type.ends_with("/officeDocument")) {
                    std::string target = attr(rel, "Target");
                    // The first officeDocument relationship decides; an absolute target such as
                    // "/word/document.xml" loses its leading slash to match the archive's entry
                    // names.
                    while (!target.empty() && target.front() == '/')
                        target.erase(0, 1);
                    if (!target.empty())
                        mainPart = target;
                    break;
                }
            }
        } catch (const DocumentError&) {
        }
    }
    const size_t slash = mainPart.rfind('/');
    // "word/document.xml" gives "word/"; a main part at the package root gives "", so the other
    // parts are looked up at the root too.
    directory_ = slash == std::string::npos ? std::string() : mainPart.substr(0, slash + 1);

    if (!zip_.contains(mainPart))
        throw DocumentError("docx: no main document part");
    // The theme must be loaded before the styles because readRunProperties resolves asciiTheme
    // against theme_, and styles and numbering must both be loaded before any paragraph is read.
    loadTheme();
    loadStyles();
    loadNumbering();
    // The body is read one top-level element at a time: a long document never becomes one
    // large tree in memory.
    XmlBodySplitter splitter([this](std::string& piece) {
        pugi::xml_document doc;
        parseXml(doc, piece);
        // Each piece is parsed as its own document and the children of its root element are walked
        // as body content; a piece that fails to parse throws out of read().
        blockChildren(doc.document_element(), 0);
    });
    zip_.readChunks(mainPart, [&splitter](std::string_view chunk) { splitter.feed(chunk); });
    splitter.finish();
    // The builder is finished only after splitter.finish, so the last piece has reached it.
    return builder_.finish();
}

} // namespace

// A fresh reader per call, so no styles, counters or field state carry from one document to
// another.
AttributedString readDocx(std::string_view bytes) {
    return DocxReader(bytes).read();
}

} // namespace vrix
