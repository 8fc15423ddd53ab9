/*
 * Renders Markdown as styled text one line at a time. renderMarkdown splits the sanitised text at
 * line feeds, trims Unicode blanks, and assigns each line one block kind, checked in a fixed
 * order: fence toggle, code line, empty line, heading, rule, quote, list item, paragraph. Inline
 * content goes through appendInlineMarkdown, which splits it at lone carriage returns and passes
 * each piece to md4c, wrapped in no-break-space guards. md4c's callbacks count open spans in an
 * InlineCollector, which merges adjacent text of the same style into runs; entities are decoded
 * against the generated HTML5 table. If md4c fails or the guards do not survive, the piece is
 * appended as plain text.
 */
#include "engine/markdown.h"

#include "engine/html_entities_table.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <glib.h>
#include <md4c.h>
#include <utility>
#include <vector>

namespace vrix {

namespace {

// Font scale per heading level, indexed by level minus 1; level 6 stays at the base size.
constexpr std::array<double, 6> headingScales{1.9, 1.5, 1.3, 1.15, 1.05, 1.0};
// Rules match only exactly after trimming, so "----" renders as a paragraph.
constexpr std::array<std::string_view, 3> ruleLines{"---", "***", "___"};
// Task prefixes are checked before bullet prefixes, because "- " also begins "- [ ] ".
constexpr std::array<std::string_view, 3> openTaskPrefixes{"- [ ] ", "* [ ] ", "+ [ ] "};
constexpr std::array<std::string_view, 6> doneTaskPrefixes{"- [x] ", "- [X] ", "* [x] ",
                                                           "* [X] ", "+ [x] ", "+ [X] "};
constexpr std::array<std::string_view, 3> bulletPrefixes{"- ", "* ", "+ "};
constexpr std::string_view openTaskMarker = "\u2610";
constexpr std::string_view doneTaskMarker = "\u2611";
constexpr std::string_view bulletMarker = "\u2022";
constexpr std::string_view ruleCharacter = "\u2500";
// Applied by makeStyle to every paragraph style in this renderer.
constexpr double lineSpacing = 2;

// Spaces and tabs in the Unicode sense: general category Zs plus the tab.
bool isBlank(char32_t c) {
    // Line breaks are not blanks. The no-break space U+00A0 is a blank, so trimming removes it
    // too.
    return c == '\t' || c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// The forward scan decodes from the start. The backward scan steps over continuation bytes
// (10xxxxxx) to a lead byte, decodes from there, and trims only if that character ends exactly at
// end. For "a" followed by U+3000 (3 bytes), start moves back to byte 1, 1 + 3 = 4 = end, and the
// blank goes; a malformed tail stops the trimming.
std::string_view trimBlanks(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t n = 0;
        if (!isBlank(utf8Decode(s, begin, &n)))
            break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        std::size_t n = 0;
        const char32_t c = utf8Decode(s, start, &n);
        if (start + n != end || !isBlank(c))
            break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// Any Unicode number category counts, so Arabic-Indic or full-width digits can also number a list
// item.
bool isNumeric(char32_t c) {
    switch (g_unichar_type(static_cast<gunichar>(c))) {
    case G_UNICODE_DECIMAL_NUMBER:
    case G_UNICODE_LETTER_NUMBER:
    case G_UNICODE_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

// All spacing and indents are in points; lineSpacing is the same for every style.
ParagraphStyle makeStyle(double before, double after, double head = 0, double firstLine = 0) {
    ParagraphStyle s;
    s.lineSpacing = lineSpacing;
    s.paragraphSpacingBefore = before;
    s.paragraphSpacing = after;
    s.headIndent = head;
    s.firstLineHeadIndent = firstLine;
    return s;
}

TextAttributes attributes(const Font& font, std::optional<Color> color,
                          std::optional<ParagraphStyle> style) {
    TextAttributes a;
    a.font = font;
    a.foreground = std::move(color);
    a.paragraphStyle = std::move(style);
    return a;
}

// The code points an HTML5 named character reference (name without "&" and ";") stands for.
std::optional<std::pair<char32_t, char32_t>> namedEntity(std::string_view name) {
    using namespace html_entities;
    const Entry* begin = entries;
    const Entry* end = entries + entryCount;
    const auto nameOf = [](const Entry& e) {
        return std::string_view(namePool + e.nameOffset, e.nameLength);
    };
    const Entry* found = std::lower_bound(
        begin, end, name, [&](const Entry& e, std::string_view n) { return nameOf(e) < n; });
    if (found == end || nameOf(*found) != name)
        return std::nullopt;
    return std::pair{found->first, found->second};
}

// An entity md4c recognised ("&name;", "&#digits;" or "&#xhex;"), decoded as CommonMark
// says: a name outside the HTML5 list stays literal text; a number that is no Unicode scalar
// value, or is zero, becomes U+FFFD.
void appendEntity(std::string& out, std::string_view entity) {
    // Size 4 or more is the shortest numeric form ("&#" plus one digit plus ";"). For "&#x41;"
    // (size 6), the digits are substr(3, 2) = "41", read as hex 0x41. A number too large for
    // strtoul saturates above 0x10FFFF and becomes U+FFFD.
    if (entity.size() >= 4 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        const std::string digits(entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)));
        const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        appendUtf8(out, value == 0 || value > 0x10FFFF ? 0xFFFD : static_cast<char32_t>(value));
        return;
    }
    // Strips the leading "&" and the trailing ";" before the lookup.
    const std::string_view name = entity.substr(1, entity.size() >= 2 ? entity.size() - 2 : 0);
    if (const auto points = namedEntity(name)) {
        appendUtf8(out, points->first);
        if (points->second != 0)
            appendUtf8(out, points->second);
        return;
    }
    // An unknown name, such as "&foo;", is kept exactly as md4c reported it.
    out.append(entity);
}

// The inline runs of one line of Markdown, as md4c reports them.
struct InlineRun {
    std::string text;
    bool emphasized = false;
    bool strong = false;
    bool code = false;
    bool strikethrough = false;
    bool link = false;
    bool sameStyle(const InlineRun& o) const {
        return emphasized == o.emphasized && strong == o.strong && code == o.code &&
               strikethrough == o.strikethrough && link == o.link;
    }
};

// Counters rather than flags let nested spans of one kind close correctly; a style applies while
// its counter is above zero. add merges text into the previous run when the style is the same, so
// "a", "&amp;" and "b" arrive as three calls but become one run.
struct InlineCollector {
    std::vector<InlineRun> runs;
    int emphasized = 0;
    int strong = 0;
    int code = 0;
    int strikethrough = 0;
    int link = 0;

    void add(std::string_view text) {
        InlineRun run;
        run.emphasized = emphasized > 0;
        run.strong = strong > 0;
        run.code = code > 0;
        run.strikethrough = strikethrough > 0;
        run.link = link > 0;
        if (runs.empty() || !runs.back().sameStyle(run)) {
            run.text = text;
            runs.push_back(std::move(run));
        } else {
            runs.back().text.append(text);
        }
    }

    // Span types not listed here change no style; text inside them is still collected at the
    // current style.
    int* counter(MD_SPANTYPE type) {
        switch (type) {
        case MD_SPAN_EM:
            return &emphasized;
        case MD_SPAN_STRONG:
            return &strong;
        case MD_SPAN_CODE:
            return &code;
        case MD_SPAN_DEL:
            return &strikethrough;
        case MD_SPAN_A:
            return &link;
        default:
            return nullptr;
        }
    }
};

// Returning 0 lets md4c continue; block structure is ignored because the lines were already
// classified.
int onBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

int onEnterSpan(MD_SPANTYPE type, void*, void* data) {
    if (int* c = static_cast<InlineCollector*>(data)->counter(type))
        ++*c;
    return 0;
}

int onLeaveSpan(MD_SPANTYPE type, void*, void* data) {
    if (int* c = static_cast<InlineCollector*>(data)->counter(type))
        --*c;
    return 0;
}

int onText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
    auto* collector = static_cast<InlineCollector*>(data);
    const std::string_view s(text, size);
    switch (type) {
    case MD_TEXT_NULLCHAR:
        // An embedded NUL reported by md4c is shown as U+FFFD.
        collector->add("\uFFFD");
        break;
    case MD_TEXT_ENTITY: {
        std::string decoded;
        appendEntity(decoded, s);
        collector->add(decoded);
        break;
    }
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        collector->add(" "); // no line ends reach the parser; kept for safety
        break;
    default:
        collector->add(s);
        break;
    }
    return 0;
}

// A no-break space around the text keeps md4c from reading block syntax at its start ("# ",
// "> ", "1. ", "[x]: ..."), from dropping blanks at either end, and counts as whitespace for
// emphasis just as the line's ends would.
constexpr std::string_view guard = "\u00A0";

// Strikethrough is enabled, raw HTML is off so tags stay text, and indented code blocks are off.
// For "abc" md4c yields one run, NBSP "abc" NBSP, so head and tail are the same string; the front
// guard is erased first and the tail check runs on what remains. If a guard is not plain text at
// either end, false sends the caller to its plain-text fallback.
bool parseInline(std::string_view text, std::vector<InlineRun>& runs) {
    std::string input;
    input.reserve(text.size() + 2 * guard.size());
    input.append(guard).append(text).append(guard);
    InlineCollector collector;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS;
    parser.enter_block = onBlock;
    parser.leave_block = onBlock;
    parser.enter_span = onEnterSpan;
    parser.leave_span = onLeaveSpan;
    parser.text = onText;
    if (md_parse(input.data(), static_cast<MD_SIZE>(input.size()), &parser, &collector) != 0)
        return false;
    if (collector.runs.empty())
        return false;
    std::string& head = collector.runs.front().text;
    std::string& tail = collector.runs.back().text;
    if (head.compare(0, guard.size(), guard) != 0)
        return false;
    head.erase(0, guard.size());
    if (tail.size() < guard.size() ||
        tail.compare(tail.size() - guard.size(), guard.size(), guard) != 0)
        return false;
    tail.erase(tail.size() - guard.size());
    runs = std::move(collector.runs);
    return true;
}

void appendInlineSegment(std::string_view text, AttributedString& output, const Font& font,
                         const Color& color, const ParagraphStyle& style) {
    // Link text is drawn in this fixed blue with an underline.
    const Color linkColor = Color::rgba(0, 0.4, 0.85);
    std::vector<InlineRun> runs;
    // An empty segment appends nothing, which avoids parsing just the two guards.
    if (text.empty())
        return;
    if (!parseInline(text, runs)) {
        output.append(text, attributes(font, color, style));
        return;
    }
    for (const InlineRun& run : runs) {
        if (run.text.empty())
            continue;
        TextAttributes a = attributes(font, color, style);
        // Code takes precedence over emphasis and strong, in a monospaced font at 92% of the size.
        if (run.code)
            a.font = Font::monospaced(0.92 * font.size);
        else if (run.emphasized || run.strong)
            a.font = font.withTraits(run.strong, run.emphasized);
        if (run.strikethrough)
            a.strikethrough = LineStyle::single;
        if (run.link) {
            a.foreground = linkColor;
            a.underline = LineStyle::single;
        }
        output.append(run.text, a);
    }
}

} // namespace

// "###" alone is level 3. "#tag" is not a heading because only an ASCII space may follow the
// hashes, and seven hashes are not a heading either.
std::optional<int> markdownHeadingLevel(std::string_view line) {
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#')
        ++hashes;
    if (hashes == 0 || hashes > 6)
        return std::nullopt;
    if (hashes < line.size() && line[hashes] != ' ')
        return std::nullopt;
    return static_cast<int>(hashes);
}

// Candidates are tried in order: open task, done task, bullet, then number. A number is a run of
// numeric code points followed by ". " or ") ", and its marker always ends in ".". So "12. Buy"
// gives {"12.", "Buy"}, "3) x" gives "3.", and "12." alone gives nothing because end + 2 exceeds
// the size.
std::optional<MarkdownListItem> markdownListItem(std::string_view line) {
    const auto withPrefix = [&](auto& prefixes,
                                std::string_view marker) -> std::optional<MarkdownListItem> {
        for (std::string_view prefix : prefixes)
            if (line.starts_with(prefix))
                return MarkdownListItem{std::string(marker),
                                        std::string(line.substr(prefix.size()))};
        return std::nullopt;
    };
    if (auto item = withPrefix(openTaskPrefixes, openTaskMarker))
        return item;
    if (auto item = withPrefix(doneTaskPrefixes, doneTaskMarker))
        return item;
    if (auto item = withPrefix(bulletPrefixes, bulletMarker))
        return item;

    std::size_t end = 0;
    while (end < line.size()) {
        std::size_t n = 0;
        if (!isNumeric(utf8Decode(line, end, &n)))
            break;
        end += n;
    }
    if (end == 0 || end + 2 > line.size())
        return std::nullopt;
    const std::string_view after = line.substr(end, 2);
    if (after != ". " && after != ") ")
        return std::nullopt;
    return MarkdownListItem{std::string(line.substr(0, end)) + ".",
                            std::string(line.substr(end + 2))};
}

// Every call ends the block with exactly one line feed, even when text is empty.
void appendInlineMarkdown(std::string_view text, AttributedString& output, const Font& font,
                          const Color& color, const ParagraphStyle& style) {
    // md4c ends lines at a carriage return, which would let block syntax start after one; the
    // pieces between lone carriage returns are parsed on their own and the returns kept.
    std::size_t start = 0;
    while (true) {
        const std::size_t cr = text.find('\r', start);
        const std::size_t end = cr == std::string_view::npos ? text.size() : cr;
        appendInlineSegment(text.substr(start, end - start), output, font, color, style);
        if (cr == std::string_view::npos)
            break;
        // A lone carriage return is kept between the pieces, with the block's own font, colour and
        // style.
        output.append("\r", attributes(font, color, style));
        start = cr + 1;
    }
    // The closing line feed has no colour, only font and paragraph style.
    output.append("\n", attributes(font, std::nullopt, style));
}

AttributedString renderMarkdown(std::string_view source, const Font& baseFont, bool forScreen) {
    const std::string text = sanitizeUtf8(source);
    const double b = baseFont.size;
    const Font codeFont = Font::monospaced(0.9 * b);
    const Color textColor = forScreen ? Color::label() : Color::black();
    const Color secondaryColor = forScreen ? Color::secondaryLabel() : Color::white(0.4);
    const Color codeColor = Color::white(0.2);
    const Color ruleColor = Color::white(0.75);

    const ParagraphStyle headingStyle = makeStyle(0.9 * b, 0.4 * b);
    const ParagraphStyle paragraphStyle = makeStyle(0, 0.35 * b);
    const ParagraphStyle quoteStyle = makeStyle(0, 0.35 * b, 18, 18);
    const ParagraphStyle codeStyle = makeStyle(0, 0, 14, 14);
    const ParagraphStyle ruleStyle = makeStyle(4, 4);
    const TextAttributes codeAttributes = attributes(codeFont, codeColor, codeStyle);
    const TextAttributes emptyLineAttributes = attributes(Font::system(0.5 * b), {}, {});
    const TextAttributes ruleAttributes = attributes(Font::system(0.8 * b), ruleColor, ruleStyle);
    std::string rule;
    // The rule is 40 box-drawing characters followed by its own line feed.
    for (int i = 0; i < 40; ++i)
        rule.append(ruleCharacter);
    rule.push_back('\n');

    AttributedString out;
    out.reserve(text.size() + 16);
    bool codeMode = false;
    std::size_t lineStart = 0;
    // Text ending in "\n" yields a final empty line, and that line adds one more empty-line feed.
    // A last line with no line feed is still rendered.
    while (true) {
        const std::size_t lf = text.find('\n', lineStart);
        std::size_t lineEnd = lf == std::string::npos ? text.size() : lf;
        // A carriage return before a line feed is part of the line ending.
        if (lf != std::string::npos && lineEnd > lineStart && text[lineEnd - 1] == '\r')
            --lineEnd;
        const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        const std::string_view t = trimBlanks(line);

        // Any trimmed line starting with ``` toggles code mode, and any text after the backticks
        // is ignored. The fence line itself produces no output, and an unclosed fence makes every
        // remaining line code.
        if (t.starts_with("```")) {
            codeMode = !codeMode;
        } else if (codeMode) {
            // Code lines keep their untrimmed text, so indentation survives.
            out.append(line, codeAttributes);
            out.append("\n", codeAttributes);
        } else if (t.empty()) {
            out.append("\n", emptyLineAttributes);
        } else if (const std::optional<int> level = markdownHeadingLevel(t)) {
            // The heading text is whatever follows the hashes, trimmed. "## " alone yields only
            // the line feed.
            const std::string_view content = trimBlanks(t.substr(static_cast<std::size_t>(*level)));
            const Font font =
                baseFont.withTraits(true, false)
                    .withSize(headingScales[static_cast<std::size_t>(*level - 1)] * b);
            appendInlineMarkdown(content, out, font, textColor, headingStyle);
        } else if (std::find(ruleLines.begin(), ruleLines.end(), t) != ruleLines.end()) {
            out.append(rule, ruleAttributes);
        } else if (t.front() == '>') {
            const Font font = baseFont.withTraits(false, true).withSize(b);
            appendInlineMarkdown(trimBlanks(t.substr(1)), out, font, secondaryColor, quoteStyle);
        } else if (const std::optional<MarkdownListItem> item = markdownListItem(t)) {
            // Indentation is measured on the untrimmed line: a space counts 1, a tab counts 2, and
            // each pair is one level of 18 points. Four spaces give indent 36, a first-line indent
            // of 42, and a head indent and tab stop at 58, so the text after the marker's tab
            // lines up with its wrapped lines.
            std::size_t width = 0;
            for (char c : line) {
                if (c == ' ')
                    width += 1;
                else if (c == '\t')
                    width += 2;
                else
                    break;
            }
            const double indent = 18.0 * static_cast<double>(width / 2);
            ParagraphStyle style = makeStyle(0, 2, indent + 22, indent + 6);
            style.tabStops.push_back({indent + 22, TextAlignment::left});
            out.append(item->marker + "\t", attributes(baseFont, textColor, style));
            appendInlineMarkdown(item->text, out, baseFont, textColor, style);
        } else {
            // Paragraphs take the trimmed line, so leading and trailing blanks are dropped.
            appendInlineMarkdown(t, out, baseFont, textColor, paragraphStyle);
        }

        if (lf == std::string::npos)
            break;
        lineStart = lf + 1;
    }
    return out;
}

} // namespace vrix
