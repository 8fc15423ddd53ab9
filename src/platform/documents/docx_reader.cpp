#include "platform/documents/docx_reader.h"

#include "platform/documents/document_error.h"
#include "platform/documents/heading_style.h"
#include "platform/documents/list_markers.h"
#include "platform/documents/styled_text_builder.h"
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

namespace vrix {

namespace {

bool named(const pugi::xml_node& node, const char* local) {
    return node.type() == pugi::node_element && std::strcmp(localName(node), local) == 0;
}

const char* attr(const pugi::xml_node& node, const char* local) {
    return attributeNamed(node, local).as_string();
}

// w:b, w:i and friends: present means on unless w:val says 0, false or off.
bool toggle(const pugi::xml_node& node) {
    const pugi::xml_attribute val = attributeNamed(node, "val");
    if (!val) {
        return true;
    }
    const std::string_view v = val.as_string();
    return !(v == "0" || v == "false" || v == "off");
}

double twips(const pugi::xml_node& node, const char* local) {
    return std::atof(attr(node, local)) / 20.0;
}

std::optional<Color> hexColor(std::string_view hex) {
    if (hex.size() != 6) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : hex) {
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

// Run properties as stated at one level of the style hierarchy; unset fields inherit.
struct RunProperties {
    std::optional<std::string> family;
    std::optional<double> size;
    std::optional<bool> bold, italic, hidden;
    std::optional<LineStyle> underline, strikethrough;
    std::optional<std::optional<Color>> color; // set to nothing for "auto"

    void over(const RunProperties& o) {
        if (o.family)
            family = o.family;
        if (o.size)
            size = o.size;
        if (o.bold)
            bold = o.bold;
        if (o.italic)
            italic = o.italic;
        if (o.hidden)
            hidden = o.hidden;
        if (o.underline)
            underline = o.underline;
        if (o.strikethrough)
            strikethrough = o.strikethrough;
        if (o.color)
            color = o.color;
    }
};

struct ParagraphProperties {
    std::optional<TextAlignment> alignment;
    std::optional<double> left, right, firstLine; // firstLine is relative (negative: hanging)
    std::optional<double> before, after;
    std::optional<double> line; // extra line spacing in points
    std::optional<int> numId, level, outlineLevel;

    void over(const ParagraphProperties& o) {
        if (o.alignment)
            alignment = o.alignment;
        if (o.left)
            left = o.left;
        if (o.right)
            right = o.right;
        if (o.firstLine)
            firstLine = o.firstLine;
        if (o.before)
            before = o.before;
        if (o.after)
            after = o.after;
        if (o.line)
            line = o.line;
        if (o.numId)
            numId = o.numId;
        if (o.level)
            level = o.level;
        if (o.outlineLevel)
            outlineLevel = o.outlineLevel;
    }
};

struct Style {
    std::string basedOn;
    std::string name;
    RunProperties run;
    ParagraphProperties paragraph;
};

struct ListLevel {
    NumberFormat format = NumberFormat::decimal;
    std::string text = "%1.";
    long start = 1;
    ParagraphProperties paragraph;
};

struct ThemeFonts {
    std::string major = "", minor = "";
};

RunProperties readRunProperties(const pugi::xml_node& rPr, const ThemeFonts& theme) {
    RunProperties p;
    for (pugi::xml_node n : rPr.children()) {
        const std::string_view name = localName(n);
        if (name == "rFonts") {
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
            const std::string_view v = attr(n, "val");
            p.underline = v == "none"     ? LineStyle::none
                          : v == "double" ? LineStyle::doubled
                          : v == "thick"  ? LineStyle::thick
                                          : LineStyle::single;
        } else if (name == "color") {
            const std::string_view v = attr(n, "val");
            p.color = v == "auto" ? std::optional<Color>() : hexColor(v);
        }
    }
    return p;
}

ParagraphProperties readParagraphProperties(const pugi::xml_node& pPr) {
    ParagraphProperties p;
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
                p.line = std::max(0.0, points);
            }
        } else if (name == "numPr") {
            if (pugi::xml_node id = childNamed(n, "numId"))
                p.numId = std::atoi(attr(id, "val"));
            if (pugi::xml_node lvl = childNamed(n, "ilvl"))
                p.level = std::atoi(attr(lvl, "val"));
        } else if (name == "outlineLvl") {
            p.outlineLevel = std::atoi(attr(n, "val"));
        }
    }
    return p;
}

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

std::string utf8Of(unsigned code) {
    std::string out;
    if (code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
        appendUtf8(out, code);
    return out;
}

class DocxReader {
public:
    explicit DocxReader(std::string_view bytes) : zip_(bytes) {}
    AttributedString read();

private:
    std::optional<std::string> part(const std::string& name);
    void loadTheme();
    void loadStyles();
    void loadNumbering();
    RunProperties styleRun(const std::string& id, int depth = 0) const;
    ParagraphProperties styleParagraph(const std::string& id, int depth = 0) const;
    int headingLevel(const std::string& styleId, const ParagraphProperties& p) const;

    void blockChildren(const pugi::xml_node& parent, int depth);
    void paragraph(const pugi::xml_node& p);
    void inlineChildren(const pugi::xml_node& parent, const RunProperties& paragraphRun, int depth);
    void run(const pugi::xml_node& r, const RunProperties& paragraphRun);
    void table(const pugi::xml_node& tbl, int depth);
    std::string listMarker(int numId, int level);
    CharacterStyle characterStyle(const RunProperties& p) const;

    ZipArchive zip_;
    std::string directory_ = "word/";
    ThemeFonts theme_;
    RunProperties defaultRun_;
    ParagraphProperties defaultParagraph_;
    std::map<std::string, Style> styles_;
    std::string defaultParagraphStyle_;
    std::map<int, std::string> numToAbstract_;
    std::map<std::string, std::array<ListLevel, 9>> abstractLevels_;
    std::map<std::string, std::array<long, 9>> counters_;

    // Complex fields: between begin and separate is the instruction, hidden from view.
    int fieldDepth_ = 0;
    bool fieldInstruction_ = false;

    // Tables write their cells on one line: inside a cell paragraphs join with spaces.
    int cellDepth_ = 0;
    bool cellNeedsSeparator_ = false;
    int headingLevel_ = 0;

    StyledTextBuilder builder_;
};

std::optional<std::string> DocxReader::part(const std::string& name) {
    return zip_.read(name);
}

void DocxReader::loadTheme() {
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
    parseXml(doc, *text);
    pugi::xml_node root = childNamed(doc, "styles");
    if (pugi::xml_node defaults = childNamed(root, "docDefaults")) {
        defaultRun_ =
            readRunProperties(childNamed(childNamed(defaults, "rPrDefault"), "rPr"), theme_);
        defaultParagraph_ =
            readParagraphProperties(childNamed(childNamed(defaults, "pPrDefault"), "pPr"));
    }
    for (pugi::xml_node node : root.children()) {
        if (!named(node, "style"))
            continue;
        Style style;
        style.basedOn = attr(childNamed(node, "basedOn"), "val");
        style.name = attr(childNamed(node, "name"), "val");
        style.run = readRunProperties(childNamed(node, "rPr"), theme_);
        style.paragraph = readParagraphProperties(childNamed(node, "pPr"));
        const std::string id = attr(node, "styleId");
        const std::string_view isDefault = attr(node, "default");
        if (std::string_view(attr(node, "type")) == "paragraph" &&
            (isDefault == "1" || isDefault == "true" || isDefault == "on")) {
            defaultParagraphStyle_ = id;
        }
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
            std::array<ListLevel, 9> levels;
            for (pugi::xml_node lvl : node.children()) {
                if (!named(lvl, "lvl"))
                    continue;
                const int index = std::atoi(attr(lvl, "ilvl"));
                if (index < 0 || index > 8)
                    continue;
                ListLevel& level = levels[static_cast<size_t>(index)];
                if (pugi::xml_node start = childNamed(lvl, "start")) {
                    level.start = std::atol(attr(start, "val"));
                }
                level.format = numberFormat(attr(childNamed(lvl, "numFmt"), "val"));
                level.text = attr(childNamed(lvl, "lvlText"), "val");
                level.paragraph = readParagraphProperties(childNamed(lvl, "pPr"));
            }
            abstractLevels_[attr(node, "abstractNumId")] = levels;
        } else if (named(node, "num")) {
            numToAbstract_[std::atoi(attr(node, "numId"))] =
                attr(childNamed(node, "abstractNumId"), "val");
        }
    }
}

RunProperties DocxReader::styleRun(const std::string& id, int depth) const {
    auto found = styles_.find(id);
    if (found == styles_.end() || depth > 32)
        return {};
    RunProperties p = found->second.basedOn.empty() || found->second.basedOn == id
                          ? RunProperties{}
                          : styleRun(found->second.basedOn, depth + 1);
    p.over(found->second.run);
    return p;
}

ParagraphProperties DocxReader::styleParagraph(const std::string& id, int depth) const {
    auto found = styles_.find(id);
    if (found == styles_.end() || depth > 32)
        return {};
    ParagraphProperties p = found->second.basedOn.empty() || found->second.basedOn == id
                                ? ParagraphProperties{}
                                : styleParagraph(found->second.basedOn, depth + 1);
    p.over(found->second.paragraph);
    return p;
}

int DocxReader::headingLevel(const std::string& styleId, const ParagraphProperties& p) const {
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
        const int level = std::atoi(name.c_str() + 7 + (name[7] == ' ' ? 1 : 0));
        if (level >= 1 && level <= 6)
            return level;
    }
    return 0;
}

CharacterStyle DocxReader::characterStyle(const RunProperties& p) const {
    CharacterStyle style;
    style.family = p.family.value_or("");
    style.size = p.size.value_or(0);
    style.bold = p.bold.value_or(false);
    style.italic = p.italic.value_or(false);
    style.hidden = p.hidden.value_or(false);
    style.underline = p.underline.value_or(LineStyle::none);
    style.strikethrough = p.strikethrough.value_or(LineStyle::none);
    style.color = p.color.value_or(std::nullopt);
    if (headingLevel_ > 0) {
        // Headings whose styles say nothing of size or weight still look like headings.
        if (!p.size && !p.bold)
            applyDefaultHeadingLook(style, headingLevel_, 0);
    }
    return style;
}

std::string DocxReader::listMarker(int numId, int level) {
    auto abstractId = numToAbstract_.find(numId);
    if (abstractId == numToAbstract_.end())
        return {};
    auto levels = abstractLevels_.find(abstractId->second);
    if (levels == abstractLevels_.end() || level < 0 || level > 8)
        return {};
    auto& counters = counters_.try_emplace(abstractId->second).first->second;
    const auto& lvl = levels->second;
    const auto index = static_cast<size_t>(level);
    counters[index] = counters[index] == 0 ? lvl[index].start : counters[index] + 1;
    for (size_t deeper = index + 1; deeper < 9; ++deeper)
        counters[deeper] = 0;
    if (lvl[index].format == NumberFormat::none)
        return {};
    if (lvl[index].format == NumberFormat::bullet)
        return visibleBullet(lvl[index].text);
    std::string marker;
    const std::string& pattern = lvl[index].text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const auto which = static_cast<size_t>(pattern[i + 1] - '1');
            const long value = counters[which] == 0 ? lvl[which].start : counters[which];
            marker += formatCounter(value, which == index ? lvl[index].format : lvl[which].format);
            ++i;
        } else {
            marker.push_back(pattern[i]);
        }
    }
    return marker;
}

void DocxReader::paragraph(const pugi::xml_node& p) {
    pugi::xml_node pPr = childNamed(p, "pPr");
    std::string styleId = attr(childNamed(pPr, "pStyle"), "val");
    if (styleId.empty())
        styleId = defaultParagraphStyle_;
    ParagraphProperties props = defaultParagraph_;
    props.over(styleParagraph(styleId));
    const ParagraphProperties direct = readParagraphProperties(pPr);
    // A list level's indents sit under the paragraph's own.
    std::string marker;
    const int numId = direct.numId.value_or(props.numId.value_or(0));
    const int level = direct.level.value_or(props.level.value_or(0));
    if (numId > 0) {
        marker = listMarker(numId, level);
        if (auto a = numToAbstract_.find(numId); a != numToAbstract_.end()) {
            if (auto l = abstractLevels_.find(a->second);
                l != abstractLevels_.end() && level >= 0 && level <= 8) {
                props.over(l->second[static_cast<size_t>(level)].paragraph);
            }
        }
    }
    props.over(direct);

    RunProperties paragraphRun = defaultRun_;
    paragraphRun.over(styleRun(styleId));
    headingLevel_ = headingLevel(styleId, props);

    if (cellDepth_ == 0) {
        ParagraphStyle style;
        style.alignment = props.alignment.value_or(TextAlignment::left);
        style.headIndent = std::max(0.0, props.left.value_or(0));
        style.firstLineHeadIndent = std::max(0.0, style.headIndent + props.firstLine.value_or(0));
        style.tailIndent = std::max(0.0, props.right.value_or(0));
        style.paragraphSpacingBefore = std::max(0.0, props.before.value_or(0));
        style.paragraphSpacing = std::max(0.0, props.after.value_or(0));
        style.lineSpacing = props.line.value_or(0);
        if (!marker.empty() && style.headIndent > 0) {
            style.tabStops.push_back({style.headIndent, TextAlignment::left});
        }
        builder_.setParagraphStyle(style);
    } else if (cellNeedsSeparator_) {
        builder_.append(" ", characterStyle(paragraphRun));
    }
    if (!marker.empty()) {
        RunProperties markRun = paragraphRun;
        markRun.over(readRunProperties(childNamed(pPr, "rPr"), theme_));
        builder_.append(marker + "\t", characterStyle(markRun));
    }
    inlineChildren(p, paragraphRun, 0);
    if (cellDepth_ == 0) {
        builder_.endParagraph(characterStyle(paragraphRun).attributes());
    } else {
        cellNeedsSeparator_ = true;
    }
    headingLevel_ = 0;
}

void DocxReader::inlineChildren(const pugi::xml_node& parent, const RunProperties& paragraphRun,
                                int depth) {
    if (depth > maxXmlNesting)
        return;
    for (pugi::xml_node n : parent.children()) {
        if (n.type() != pugi::node_element)
            continue;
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
    }
}

void DocxReader::run(const pugi::xml_node& r, const RunProperties& paragraphRun) {
    RunProperties props = paragraphRun;
    pugi::xml_node rPr = childNamed(r, "rPr");
    if (pugi::xml_node rStyle = childNamed(rPr, "rStyle")) {
        props.over(styleRun(attr(rStyle, "val")));
    }
    props.over(readRunProperties(rPr, theme_));
    const CharacterStyle style = characterStyle(props);
    for (pugi::xml_node n : r.children()) {
        if (n.type() != pugi::node_element)
            continue;
        const std::string_view name = localName(n);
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
        if (fieldInstruction_)
            continue;
        if (name == "t") {
            builder_.append(n.text().get(), style);
        } else if (name == "tab" || name == "ptab") {
            builder_.append("\t", style);
        } else if (name == "br" || name == "cr") {
            if (cellDepth_ > 0)
                builder_.append(" ", style);
            else
                builder_.lineBreak(style);
        } else if (name == "noBreakHyphen") {
            builder_.append("\u2011", style);
        } else if (name == "sym") {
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
    ++cellDepth_;
    for (pugi::xml_node tr : tbl.children()) {
        if (!named(tr, "tr"))
            continue;
        bool firstCell = true;
        for (pugi::xml_node tc : tr.children()) {
            if (!named(tc, "tc") && !named(tc, "sdt"))
                continue;
            if (!firstCell)
                builder_.append("\t", CharacterStyle{});
            firstCell = false;
            cellNeedsSeparator_ = false;
            blockChildren(named(tc, "sdt") ? childNamed(childNamed(tc, "sdtContent"), "tc") : tc,
                          depth + 1);
        }
        --cellDepth_;
        if (cellDepth_ == 0) {
            builder_.setParagraphStyle(std::nullopt);
            builder_.endParagraph();
        } else {
            builder_.append(" ", CharacterStyle{});
        }
        ++cellDepth_;
    }
    --cellDepth_;
}

void DocxReader::blockChildren(const pugi::xml_node& parent, int depth) {
    if (depth > maxXmlNesting)
        return;
    for (pugi::xml_node n : parent.children()) {
        if (n.type() != pugi::node_element)
            continue;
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
    }
}

AttributedString DocxReader::read() {
    // The main part is named by the package relationships; Word always calls it
    // word/document.xml, which is the fallback.
    std::string mainPart = "word/document.xml";
    if (auto rels = part("_rels/.rels")) {
        pugi::xml_document doc;
        try {
            parseXml(doc, *rels);
            for (pugi::xml_node rel : childNamed(doc, "Relationships").children()) {
                const std::string_view type = attr(rel, "Type");
                if (type.ends_with("/officeDocument")) {
                    std::string target = attr(rel, "Target");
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
    directory_ = slash == std::string::npos ? std::string() : mainPart.substr(0, slash + 1);

    if (!zip_.contains(mainPart))
        throw DocumentError("docx: no main document part");
    loadTheme();
    loadStyles();
    loadNumbering();
    // The body is read one top-level element at a time: a long document never becomes one
    // large tree in memory.
    XmlBodySplitter splitter([this](std::string& piece) {
        pugi::xml_document doc;
        parseXml(doc, piece);
        blockChildren(doc.document_element(), 0);
    });
    zip_.readChunks(mainPart, [&splitter](std::string_view chunk) { splitter.feed(chunk); });
    splitter.finish();
    return builder_.finish();
}

} // namespace

AttributedString readDocx(std::string_view bytes) {
    return DocxReader(bytes).read();
}

} // namespace vrix
