#include "platform/documents/html_reader.h"

#include "platform/documents/document_error.h"
#include "platform/documents/styled_text_builder.h"
#include "platform/documents/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <gumbo.h>
#include <optional>
#include <vector>

namespace vrix {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Elements that never hold content, and those the tree builder closes by itself when a sibling
// opens: neither deepens real nesting.
bool neverNests(std::string_view tag) {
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

// ---- charset -------------------------------------------------------------------------------

std::optional<std::string> declaredCharset(std::string_view bytes) {
    const std::string head = lower(bytes.substr(0, 4096));
    size_t pos = 0;
    while ((pos = head.find("<meta", pos)) != std::string::npos) {
        const size_t end = head.find('>', pos);
        const std::string_view tag = std::string_view(head).substr(
            pos, end == std::string::npos ? std::string::npos : end - pos);
        const size_t at = tag.find("charset");
        pos += 5;
        if (at == std::string_view::npos)
            continue;
        size_t i = at + 7;
        while (i < tag.size() &&
               (tag[i] == ' ' || tag[i] == '=' || tag[i] == '"' || tag[i] == '\''))
            ++i;
        size_t j = i;
        while (j < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[j])) ||
                                  tag[j] == '-' || tag[j] == '_' || tag[j] == ':' || tag[j] == '.'))
            ++j;
        if (j > i)
            return std::string(tag.substr(i, j - i));
    }
    return std::nullopt;
}

std::string utf8Html(std::string_view bytes, const std::string& encodingName) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xEF\xBB\xBF"sv) || bytes.starts_with("\xFF\xFE"sv) ||
        bytes.starts_with("\xFE\xFF"sv)) {
        if (auto text = decodeText(bytes))
            return *text;
    }
    std::vector<std::string> candidates;
    if (auto declared = declaredCharset(bytes))
        candidates.push_back(*declared);
    if (!encodingName.empty())
        candidates.push_back(encodingName);
    for (std::string name : candidates) {
        name = lower(name);
        if (name == "utf-8" || name == "utf8") {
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
    if (auto text = decodeText(bytes))
        return *text;
    // NUL bytes in an HTML file: keep what a browser shows, the rest of the text.
    if (auto text = convertToUtf8(bytes, "ISO-8859-1"))
        return *text;
    throw DocumentError("html: unreadable text");
}

// ---- CSS bits ------------------------------------------------------------------------------

std::optional<Color> parseColor(std::string_view value) {
    value = trim(value);
    const std::string v = lower(value);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (v.size() == 7 && v[0] == '#') {
        int parts[6];
        for (int i = 0; i < 6; ++i) {
            parts[i] = hex(v[static_cast<size_t>(i) + 1]);
            if (parts[i] < 0)
                return std::nullopt;
        }
        return Color::rgba((parts[0] * 16 + parts[1]) / 255.0, (parts[2] * 16 + parts[3]) / 255.0,
                           (parts[4] * 16 + parts[5]) / 255.0);
    }
    if (v.size() == 4 && v[0] == '#') {
        int r = hex(v[1]), g = hex(v[2]), b = hex(v[3]);
        if (r < 0 || g < 0 || b < 0)
            return std::nullopt;
        return Color::rgba(r * 17 / 255.0, g * 17 / 255.0, b * 17 / 255.0);
    }
    if (v.starts_with("rgb")) {
        const size_t open = v.find('(');
        if (open == std::string::npos)
            return std::nullopt;
        double c[3] = {0, 0, 0};
        const char* p = v.c_str() + open + 1;
        for (double& component : c) {
            char* end = nullptr;
            component = std::strtod(p, &end);
            if (end == p)
                return std::nullopt;
            if (*end == '%')
                component = component * 2.55, ++end;
            while (*end == ',' || *end == ' ')
                ++end;
            p = end;
        }
        return Color::rgba(std::clamp(c[0], 0.0, 255.0) / 255, std::clamp(c[1], 0.0, 255.0) / 255,
                           std::clamp(c[2], 0.0, 255.0) / 255);
    }
    static const std::pair<const char*, unsigned> named[] = {
        {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x008000},
        {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"gray", 0x808080},   {"grey", 0x808080},
        {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
        {"lime", 0x00FF00},   {"olive", 0x808000},  {"navy", 0x000080},   {"teal", 0x008080},
        {"aqua", 0x00FFFF},   {"orange", 0xFFA500}};
    for (const auto& [name, rgb] : named) {
        if (v == name)
            return Color::rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                               (rgb & 0xFF) / 255.0);
    }
    return std::nullopt;
}

// A CSS length or keyword as points; parentSize resolves em and %.
std::optional<double> parseFontSize(std::string_view value, double parentSize) {
    const std::string v = lower(trim(value));
    static const std::pair<const char*, double> keywords[] = {
        {"xx-small", 7}, {"x-small", 7.5}, {"small", 10},   {"medium", 12},
        {"large", 13.5}, {"x-large", 18},  {"xx-large", 24}};
    for (const auto& [name, size] : keywords) {
        if (v == name)
            return size;
    }
    char* end = nullptr;
    const double number = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || number <= 0 || number > 1000)
        return std::nullopt;
    const std::string unit(end);
    const double base = parentSize > 0 ? parentSize : 12;
    if (unit == "pt")
        return number;
    if (unit == "px" || unit.empty())
        return number * 0.75;
    if (unit == "em" || unit == "rem")
        return number * base;
    if (unit == "%")
        return number / 100 * base;
    return std::nullopt;
}

struct BlockState {
    std::optional<TextAlignment> alignment;
    double indent = 0;
    double spacingBefore = 0;
    double spacingAfter = 0;
    bool preserveSpace = false; // white-space: pre or pre-wrap
};

struct ListState {
    bool ordered = false;
    long counter = 0;
};

class HtmlReader {
public:
    AttributedString read(const GumboNode* root);

private:
    void walk(const GumboNode* node, CharacterStyle style, BlockState block, int depth);
    void text(std::string_view text, const CharacterStyle& style, bool preserve = false);
    void startBlock(const BlockState& block);
    void endBlock();
    void applyStyleAttribute(const GumboElement& element, CharacterStyle& style, BlockState& block);

    StyledTextBuilder builder_;
    std::vector<ListState> lists_;
    int pre_ = 0;
    bool pendingSpace_ = false;
    bool markerOnly_ = false; // the open paragraph holds only a list marker
    CharacterStyle pendingSpaceStyle_;
    int cellIndex_ = -1; // inside a table row: how many cells have started; -1 outside rows
};

void HtmlReader::startBlock(const BlockState& block) {
    if (markerOnly_) {
        return; // a block right inside a list item continues the item's line
    }
    endBlock();
    ParagraphStyle style;
    style.alignment = block.alignment.value_or(TextAlignment::left);
    style.headIndent = block.indent;
    style.firstLineHeadIndent = block.indent;
    style.paragraphSpacingBefore = block.spacingBefore;
    style.paragraphSpacing = block.spacingAfter;
    builder_.setParagraphStyle(style);
}

void HtmlReader::endBlock() {
    markerOnly_ = false;
    builder_.endParagraphIfOpen();
    pendingSpace_ = false;
}

void HtmlReader::text(std::string_view content, const CharacterStyle& style, bool preserve) {
    if (pre_ > 0 || preserve) {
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
            if (!pendingSpace_ && (builder_.paragraphOpen() || !collapsed.empty())) {
                pendingSpace_ = true;
                pendingSpaceStyle_ = style;
            }
            continue;
        }
        if (pendingSpace_) {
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
    builder_.append(collapsed, style);
}

void HtmlReader::applyStyleAttribute(const GumboElement& element, CharacterStyle& style,
                                     BlockState& block) {
    if (const GumboAttribute* align = gumbo_get_attribute(&element.attributes, "align")) {
        const std::string v = lower(align->value);
        if (v == "center")
            block.alignment = TextAlignment::center;
        else if (v == "right")
            block.alignment = TextAlignment::right;
        else if (v == "justify")
            block.alignment = TextAlignment::justified;
        else if (v == "left")
            block.alignment = TextAlignment::left;
    }
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, "style");
    if (attribute == nullptr)
        return;
    std::string_view declarations = attribute->value;
    while (!declarations.empty()) {
        const size_t semicolon = declarations.find(';');
        std::string_view declaration = declarations.substr(0, semicolon);
        declarations.remove_prefix(semicolon == std::string_view::npos ? declarations.size()
                                                                       : semicolon + 1);
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string property = lower(trim(declaration.substr(0, colon)));
        const std::string_view value = trim(declaration.substr(colon + 1));
        const std::string v = lower(value);
        if (property == "color") {
            if (auto color = parseColor(value))
                style.color = color;
        } else if (property == "font-size") {
            if (auto size = parseFontSize(value, style.size))
                style.size = *size;
        } else if (property == "font-family") {
            std::string_view first = value.substr(0, value.find(','));
            first = trim(first);
            if (first.size() >= 2 && (first.front() == '\'' || first.front() == '"')) {
                first = first.substr(1, first.size() - 2);
            }
            const std::string generic = lower(first);
            if (generic == "sans-serif" || generic == "serif" || generic == "monospace")
                style.family = generic;
            else if (!first.empty())
                style.family = std::string(first);
        } else if (property == "font-weight") {
            style.bold = v == "bold" || v == "bolder" || std::atoi(v.c_str()) >= 600;
        } else if (property == "font-style") {
            style.italic = v == "italic" || v == "oblique";
        } else if (property == "text-decoration" || property == "text-decoration-line") {
            if (v.find("none") != std::string::npos) {
                style.underline = style.strikethrough = LineStyle::none;
            }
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
            else
                block.alignment = TextAlignment::left;
        } else if (property == "white-space") {
            block.preserveSpace = v.starts_with("pre") || v == "break-spaces";
        } else if (property == "display" && v == "none") {
            style.hidden = true;
        }
    }
}

void HtmlReader::walk(const GumboNode* node, CharacterStyle style, BlockState block, int depth) {
    if (depth > maxHtmlNesting + 16)
        return;
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
        if (!style.hidden) {
            text(node->v.text.text, style, block.preserveSpace);
        }
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
        node->type != GUMBO_NODE_TEMPLATE) {
        return;
    }
    const GumboVector* children =
        node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
    GumboTag tag = GUMBO_TAG_UNKNOWN;
    bool isBlock = false;
    std::string marker;
    bool pushedList = false;
    if (node->type == GUMBO_NODE_ELEMENT) {
        const GumboElement& element = node->v.element;
        tag = element.tag;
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
            if (gumbo_get_attribute(&element.attributes, "href") != nullptr) {
                style.color = Color::rgba(0, 0, 0.93);
                style.underline = LineStyle::single;
            }
            break;
        case GUMBO_TAG_FONT:
            if (const GumboAttribute* c = gumbo_get_attribute(&element.attributes, "color")) {
                if (auto color = parseColor(c->value))
                    style.color = color;
            }
            if (const GumboAttribute* f = gumbo_get_attribute(&element.attributes, "face")) {
                std::string_view face = f->value;
                face = trim(face.substr(0, face.find(',')));
                if (!face.empty())
                    style.family = std::string(face);
            }
            if (const GumboAttribute* s = gumbo_get_attribute(&element.attributes, "size")) {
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
            if (tag == GUMBO_TAG_P)
                block.spacingAfter = 6;
            if (tag == GUMBO_TAG_CENTER)
                block.alignment = TextAlignment::center;
            break;
        case GUMBO_TAG_DD:
            isBlock = true;
            block.indent += 36;
            break;
        case GUMBO_TAG_BLOCKQUOTE:
            isBlock = true;
            block.indent += 36;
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
            ListState list;
            list.ordered = tag == GUMBO_TAG_OL;
            if (const GumboAttribute* start = gumbo_get_attribute(&element.attributes, "start")) {
                list.counter = std::atol(start->value) - 1;
            }
            lists_.push_back(list);
            pushedList = true;
            block.indent += 36;
            break;
        }
        case GUMBO_TAG_LI:
            isBlock = true;
            if (!lists_.empty()) {
                ListState& list = lists_.back();
                if (const GumboAttribute* value =
                        gumbo_get_attribute(&element.attributes, "value")) {
                    list.counter = std::atol(value->value) - 1;
                }
                ++list.counter;
                marker = list.ordered ? std::to_string(list.counter) + "." : "\u2022";
            } else {
                marker = "\u2022";
            }
            break;
        case GUMBO_TAG_TABLE:
            isBlock = true;
            break;
        case GUMBO_TAG_TR:
            isBlock = true;
            break;
        case GUMBO_TAG_HR:
            startBlock(block);
            break;
        case GUMBO_TAG_BR:
            if (cellIndex_ != -1) {
                text(" ", style);
            } else {
                builder_.lineBreak(style);
                pendingSpace_ = false;
            }
            return;
        default:
            break;
        }
        applyStyleAttribute(element, style, block);
        if (tag == GUMBO_TAG_HR) {
            std::string rule;
            for (int i = 0; i < 40; ++i)
                rule += "\u2500";
            builder_.append(rule, CharacterStyle{});
            endBlock();
            return;
        }
    }
    const bool inCell = cellIndex_ != -1;
    if (isBlock && !inCell) {
        startBlock(block);
        if (!marker.empty()) {
            ParagraphStyle p = *builder_.paragraphStyle();
            p.firstLineHeadIndent = std::max(0.0, p.headIndent - 18);
            p.tabStops = {{p.headIndent, TextAlignment::left}};
            builder_.setParagraphStyle(p);
            CharacterStyle markStyle = style;
            builder_.append(marker + "\t", markStyle);
            markerOnly_ = true;
        }
    }
    if (tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
        tag == GUMBO_TAG_PLAINTEXT)
        ++pre_;
    const int savedCell = cellIndex_;
    if (tag == GUMBO_TAG_TR && !inCell)
        cellIndex_ = 0;
    for (unsigned i = 0; i < children->length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children->data[i]);
        if (tag == GUMBO_TAG_TR && child->type == GUMBO_NODE_ELEMENT &&
            (child->v.element.tag == GUMBO_TAG_TD || child->v.element.tag == GUMBO_TAG_TH) &&
            savedCell == -1) {
            // Every cell after the first starts with a tab, empty cells too, so columns line up.
            if (cellIndex_ > 0)
                builder_.append("\t", CharacterStyle{});
            ++cellIndex_;
            pendingSpace_ = false;
        }
        walk(child, style, block, depth + 1);
    }
    if (tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
        tag == GUMBO_TAG_PLAINTEXT)
        --pre_;
    if (tag == GUMBO_TAG_TR && savedCell == -1)
        cellIndex_ = -1;
    if (pushedList)
        lists_.pop_back();
    if (isBlock && !inCell)
        endBlock();
}

AttributedString HtmlReader::read(const GumboNode* root) {
    walk(root, CharacterStyle{}, BlockState{}, 0);
    return builder_.finish();
}

} // namespace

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
        if (html.compare(lt, 4, "<!--") == 0) {
            const size_t end = html.find("-->", lt + 4);
            const size_t stop = end == std::string_view::npos ? html.size() : end + 3;
            out.append(html.substr(lt, stop - lt));
            i = stop;
            continue;
        }
        const size_t gt = html.find('>', lt);
        if (gt == std::string_view::npos) {
            out.append(html.substr(lt));
            break;
        }
        const std::string_view tag = html.substr(lt, gt - lt + 1);
        const bool closing = tag.size() > 1 && tag[1] == '/';
        size_t n = closing ? 2 : 1;
        size_t m = n;
        while (m < tag.size() &&
               (std::isalnum(static_cast<unsigned char>(tag[m])) || tag[m] == '!'))
            ++m;
        const std::string name = lower(tag.substr(n, m - n));
        i = gt + 1;
        if (name.empty() || neverNests(name) || tag[tag.size() - 2] == '/') {
            out.append(tag);
            continue;
        }
        if (name == "script" || name == "style" || name == "textarea" || name == "title") {
            // Raw text: copy through to its closing tag untouched.
            const std::string close = "</" + name;
            const std::string rest =
                lower(html.substr(i, std::min<size_t>(html.size() - i, 1 << 20)));
            size_t end = rest.find(close);
            out.append(tag);
            if (!closing) {
                const size_t stop = end == std::string::npos ? html.size() : i + end;
                out.append(html.substr(i, stop - i));
                i = stop;
            }
            continue;
        }
        if (!closing) {
            if (static_cast<int>(open.size()) >= maxDepth) {
                ++dropped;
                continue; // too deep: the tag goes, its text stays
            }
            open.push_back(name);
            out.append(tag);
        } else {
            auto found = std::find(open.rbegin(), open.rend(), name);
            if (found != open.rend()) {
                open.erase(std::next(found).base(), open.end());
                out.append(tag);
            } else if (dropped == 0) {
                out.append(tag);
            }
        }
    }
    return out;
}

AttributedString readHtml(std::string_view bytes, const std::string& encodingName) {
    const std::string text = limitHtmlNesting(utf8Html(bytes, encodingName), maxHtmlNesting);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 100; // we never report them; stop collecting early
    GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
    if (output == nullptr)
        throw DocumentError("html: parser failed");
    struct Destroy {
        GumboOptions options;
        GumboOutput* output;
        ~Destroy() { gumbo_destroy_output(&options, output); }
    } destroy{options, output};
    return HtmlReader().read(output->document);
}

} // namespace vrix
