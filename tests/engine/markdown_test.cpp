/*
 * Tests the Markdown line classifiers and `renderMarkdown`, which turns source text into an
 * `AttributedString` with one newline-terminated paragraph per source line. Each test is
 * table-driven: it renders a source with a 10-point serif base font and compares the output text
 * with per-run fonts, colours and `ParagraphStyle` values. The helpers `pieces` and `lines` cut
 * the output into attribute runs or lines so that single ranges can be checked. Most tests pass
 * `false` as the third argument and expect fixed colours. One test passes `true` and expects
 * semantic colour roles, and the last test checks that very large or malformed inputs still render
 * to the expected length.
 */
#include "engine/markdown.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vrix {
namespace {

// All expected sizes below are multiples of `base.size`. With 10 points, a level-one heading is 19
// points and a code span is 9.2 points.
const Font base{"serif", 10, false, false};
const Color black = Color::black();
// The fixed colours for quotes and links in the non-screen rendering. Several tests compare
// against them exactly.
const Color quoteGrey = Color::white(0.4);
const Color linkBlue = Color::rgba(0, 0.4, 0.85);

// One substring of the output paired with the attributes that apply to it.
struct Piece {
    std::string text;
    TextAttributes attributes;
};

// Collects one `Piece` per attribute run across the whole string, in the order
// `enumerateAttributes` reports them. Tests index into this list, so run boundaries matter.
std::vector<Piece> pieces(const AttributedString& s) {
    std::vector<Piece> out;
    s.enumerateAttributes({0, s.length()}, [&](TextRange r, const TextAttributes& a) {
        out.push_back({s.string().substr(r.location, r.length), a});
    });
    return out;
}

// The text of every line the renderer produced, with the attributes of its first byte.
std::vector<Piece> lines(const AttributedString& s) {
    std::vector<Piece> out;
    std::size_t start = 0;
    // Each line includes its trailing newline, and a final line without one runs to the end. For
    // "a\nb" this gives "a\n" with the attributes at 0 and "b" with the attributes at 2.
    while (start < s.length()) {
        const std::size_t lf = s.string().find('\n', start);
        const std::size_t end = lf == std::string::npos ? s.length() : lf + 1;
        out.push_back({s.string().substr(start, end - start), s.attributesAt(start)});
        start = end;
    }
    return out;
}

// A heading is one to six hashes followed by spaces or by nothing. Seven hashes, a tab, or a
// letter directly after the hashes make it not a heading.
TEST(MarkdownLineRules, HeadingLevel) {
    struct Case {
        std::string line;
        std::optional<int> level;
    };
    const Case cases[] = {
        {"# Title", 1},          {"###   Title", 3},
        {"###### six", 6},       {"#", 1},
        {"######", 6},           {"####### seven", std::nullopt},
        {"#word", std::nullopt}, {"#\tTab", std::nullopt},
        {"plain", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markdownHeadingLevel(c.line), c.level) << c.line;
}

// Bullets are `-`, `+` or `*` followed by a space. A following `[x]`, `[X]` or `[ ]` turns into a
// checkbox glyph, while any other bracket stays in the text. Ordered items accept non-ASCII
// numeric characters and rewrite `)` as `.`. Only one space after the marker is consumed, so "- [
// ]  two spaces" keeps one leading space.
TEST(MarkdownLineRules, ListItem) {
    struct Case {
        std::string line;
        std::optional<MarkdownListItem> item;
    };
    const Case cases[] = {
        {"- [x] done", MarkdownListItem{"\u2611", "done"}},
        {"+ [X] done", MarkdownListItem{"\u2611", "done"}},
        {"* [ ] open", MarkdownListItem{"\u2610", "open"}},
        {"- [ ]  two spaces", MarkdownListItem{"\u2610", " two spaces"}},
        {"+ plus", MarkdownListItem{"\u2022", "plus"}},
        {"* * *", MarkdownListItem{"\u2022", "* *"}},
        {"- [y] other", MarkdownListItem{"\u2022", "[y] other"}},
        {"12) twelve", MarkdownListItem{"12.", "twelve"}},
        {"3. three", MarkdownListItem{"3.", "three"}},
        {"\u0663\u0664. arabic-indic", MarkdownListItem{"\u0663\u0664.", "arabic-indic"}},
        {"\u00BD. half", MarkdownListItem{"\u00BD.", "half"}},
        {"3.three", std::nullopt},
        {"42", std::nullopt},
        {"42.", std::nullopt},
        {"-", std::nullopt},
        {"-item", std::nullopt},
        {"a. letter", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markdownListItem(c.line), c.item) << c.line;
}

// Checks the paragraph style of the first byte for every kind of block. `before`, `after`, `head`
// and `firstLine` map to `paragraphSpacingBefore`, `paragraphSpacing`, `headIndent` and
// `firstLineHeadIndent`.
TEST(MarkdownRenderer, BlockStyles) {
    const double b = base.size;
    struct Case {
        std::string source;
        std::string text; // the rendered line
        Font font;
        std::optional<Color> color;
        double before, after, head, firstLine;
    };
    const Font bold = base.withTraits(true, false);
    // A thematic break renders as 40 box-drawing characters plus a newline. Only three-character
    // `---`, `***` or `___` runs qualify, even with surrounding whitespace, so `----` stays a
    // plain paragraph.
    const std::string rule = [] {
        std::string r;
        for (int i = 0; i < 40; ++i)
            r += "\u2500";
        return r + "\n";
    }();
    // Per the table, paragraphs lose leading and trailing blanks. A quote strips a single `>` and
    // becomes italic grey with an indent of 18. A list item's indent depends on its source
    // indentation: none gives 22/6, while two or three spaces or one tab give 40/24, and four
    // spaces or two tabs give 58/42, each level adding 18.
    const Case cases[] = {
        {"# One", "One\n", bold.withSize(1.9 * b), black, 0.9 * b, 0.4 * b, 0, 0},
        {"## Two", "Two\n", bold.withSize(1.5 * b), black, 0.9 * b, 0.4 * b, 0, 0},
        {"###   Three  ", "Three\n", bold.withSize(1.3 * b), black, 0.9 * b, 0.4 * b, 0, 0},
        {"#### Four", "Four\n", bold.withSize(1.15 * b), black, 0.9 * b, 0.4 * b, 0, 0},
        {"##### Five", "Five\n", bold.withSize(1.05 * b), black, 0.9 * b, 0.4 * b, 0, 0},
        {"###### Six", "Six\n", bold.withSize(b), black, 0.9 * b, 0.4 * b, 0, 0},
        {"####### Seven", "####### Seven\n", base, black, 0, 0.35 * b, 0, 0},
        {"#Word", "#Word\n", base, black, 0, 0.35 * b, 0, 0},
        {"  Plain text  ", "Plain text\n", base, black, 0, 0.35 * b, 0, 0},
        {"> Quoted", "Quoted\n", base.withTraits(false, true), quoteGrey, 0, 0.35 * b, 18, 18},
        {">>nested", ">nested\n", base.withTraits(false, true), quoteGrey, 0, 0.35 * b, 18, 18},
        {"---", rule, Font::system(0.8 * b), Color::white(0.75), 4, 4, 0, 0},
        {" *** ", rule, Font::system(0.8 * b), Color::white(0.75), 4, 4, 0, 0},
        {"\t___", rule, Font::system(0.8 * b), Color::white(0.75), 4, 4, 0, 0},
        {"----", "----\n", base, black, 0, 0.35 * b, 0, 0},
        {"- item", "\u2022\titem\n", base, black, 0, 2, 22, 6},
        {"  - item", "\u2022\titem\n", base, black, 0, 2, 40, 24},
        {"\t- item", "\u2022\titem\n", base, black, 0, 2, 40, 24},
        {"   - item", "\u2022\titem\n", base, black, 0, 2, 40, 24},
        {"    - item", "\u2022\titem\n", base, black, 0, 2, 58, 42},
        {"\t\t1) item", "1.\titem\n", base, black, 0, 2, 58, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const AttributedString out = renderMarkdown(c.source, base, false);
        EXPECT_EQ(out.string(), c.text);
        const TextAttributes& a = out.attributesAt(0);
        EXPECT_EQ(a.font, c.font);
        EXPECT_EQ(a.foreground, c.color);
        ASSERT_TRUE(a.paragraphStyle);
        const ParagraphStyle& p = *a.paragraphStyle;
        // Every styled block shares a line spacing of 2, whatever its kind.
        EXPECT_DOUBLE_EQ(p.lineSpacing, 2);
        EXPECT_DOUBLE_EQ(p.paragraphSpacingBefore, c.before);
        EXPECT_DOUBLE_EQ(p.paragraphSpacing, c.after);
        EXPECT_DOUBLE_EQ(p.headIndent, c.head);
        EXPECT_DOUBLE_EQ(p.firstLineHeadIndent, c.firstLine);
        // Rendered list lines put a tab between the marker and the text. The single left tab stop
        // at `headIndent` aligns the item text with wrapped continuation lines.
        if (c.text.find('\t') != std::string::npos) {
            ASSERT_EQ(p.tabStops.size(), 1u);
            EXPECT_DOUBLE_EQ(p.tabStops[0].location, c.head);
            EXPECT_EQ(p.tabStops[0].alignment, TextAlignment::left);
        } else {
            EXPECT_TRUE(p.tabStops.empty());
        }
        // Every byte has a font; the final newline carries the style.
        for (const Piece& piece : pieces(out))
            EXPECT_TRUE(piece.attributes.font) << piece.text;
        // The last byte is the added newline, and it must carry the paragraph style, or layout
        // would lose the block's spacing.
        EXPECT_TRUE(out.attributesAt(out.length() - 1).paragraphStyle);
    }
}

// The fence lines and the `swift` info string are dropped, and the lines between the fences are
// kept byte for byte. The second fence is never closed, so everything after it, including the
// empty line after the source's final newline, is code. That gives 6 output lines.
TEST(MarkdownRenderer, FencedCodeIsVerbatimAndAnOpenFenceRunsToTheEnd) {
    const std::string source = "```swift\n# not a heading\n\n  - not a bullet\n```\nafter\n"
                               "```\n> still code\n";
    const AttributedString out = renderMarkdown(source, base, false);
    const std::vector<Piece> got = lines(out);
    ASSERT_EQ(got.size(), 6u);
    const std::string codeLines[] = {"# not a heading\n", "\n", "  - not a bullet\n"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].text, codeLines[i]);
        // Code blocks use monospaced text at 0.9 of the base size (9 points), fixed grey 0.2, an
        // indent of 14, and no paragraph spacing.
        EXPECT_EQ(got[i].attributes.font, Font::monospaced(0.9 * base.size));
        EXPECT_EQ(got[i].attributes.foreground, Color::white(0.2));
        EXPECT_DOUBLE_EQ(got[i].attributes.paragraphStyle->headIndent, 14);
        EXPECT_DOUBLE_EQ(got[i].attributes.paragraphStyle->paragraphSpacing, 0);
    }
    EXPECT_EQ(got[3].text, "after\n");
    EXPECT_EQ(got[3].attributes.font, base);
    EXPECT_EQ(got[4].text, "> still code\n"); // unterminated fence: code to the end
    EXPECT_EQ(got[4].attributes.font, Font::monospaced(0.9 * base.size));
    EXPECT_EQ(got[5].text, "\n"); // the source's final empty line is code too
    // No inline parsing inside a fence.
    const AttributedString starred = renderMarkdown("```\n**x**\n```", base, false);
    EXPECT_EQ(starred.string(), "**x**\n");
}

// Empty lines render as a bare newline in a half-size system font with no colour and no paragraph
// style. An empty source therefore yields one such line.
TEST(MarkdownRenderer, EmptyLinesLineEndingsAndEmptyHeadings) {
    const Font emptyLineFont = Font::system(0.5 * base.size);
    {
        const AttributedString out = renderMarkdown("", base, false);
        EXPECT_EQ(out.string(), "\n");
        const TextAttributes& a = out.attributesAt(0);
        EXPECT_EQ(a.font, emptyLineFont);
        EXPECT_FALSE(a.foreground);
        EXPECT_FALSE(a.paragraphStyle);
    }
    {
        // CRLF is normalised to a single newline, while a lone CR does not split the line.
        const AttributedString out = renderMarkdown("one\r\ntwo", base, false);
        EXPECT_EQ(out.string(), "one\ntwo\n");
    }
    {
        const AttributedString out = renderMarkdown("one\rtwo", base, false);
        EXPECT_EQ(out.string(), "one\rtwo\n"); // a lone carriage return stays in one paragraph
        const AttributedString heading = renderMarkdown("one\r# two", base, false);
        EXPECT_EQ(heading.string(), "one\r# two\n"); // and starts no block after it
    }
    {
        // A heading or quote with no text still gets its block's font and spacing on the lone
        // newline.
        const AttributedString out = renderMarkdown("#", base, false);
        EXPECT_EQ(out.string(), "\n");
        EXPECT_EQ(out.attributesAt(0).font, base.withTraits(true, false).withSize(1.9 * base.size));
        EXPECT_DOUBLE_EQ(out.attributesAt(0).paragraphStyle->paragraphSpacingBefore,
                         0.9 * base.size);
    }
    {
        const AttributedString out = renderMarkdown(">", base, false);
        EXPECT_EQ(out.string(), "\n");
        EXPECT_DOUBLE_EQ(out.attributesAt(0).paragraphStyle->headIndent, 18);
    }
    {
        // Lines are never joined; "a\n\nb" keeps its empty line.
        const AttributedString out = renderMarkdown("first\nsecond\n\nthird", base, false);
        EXPECT_EQ(out.string(), "first\nsecond\n\nthird\n");
        // In "first\nsecond\n\nthird", "first\n" covers 6 bytes and "second\n" covers 7, so byte
        // 13 is the empty line's newline.
        EXPECT_EQ(out.attributesAt(13).font, emptyLineFont);
    }
}

// Emphasis markers, backticks and link syntax are removed, and the URL is dropped. `***both***`
// gets both bold and italic.
TEST(MarkdownRenderer, InlineRuns) {
    const AttributedString out = renderMarkdown(
        "a **bold** b *it* c `co de` d ~~gone~~ e [link](https://x.example) f ***both***", base,
        false);
    EXPECT_EQ(out.string(), "a bold b it c co de d gone e link f both\n");
    struct Expect {
        std::string text;
        Font font;
        Color color;
        LineStyle underline;
        LineStyle strike;
    };
    const Expect expected[] = {
        {"a ", base, black, LineStyle::none, LineStyle::none},
        {"bold", base.withTraits(true, false), black, LineStyle::none, LineStyle::none},
        {" b ", base, black, LineStyle::none, LineStyle::none},
        {"it", base.withTraits(false, true), black, LineStyle::none, LineStyle::none},
        {" c ", base, black, LineStyle::none, LineStyle::none},
        {"co de", Font::monospaced(0.92 * base.size), black, LineStyle::none, LineStyle::none},
        {" d ", base, black, LineStyle::none, LineStyle::none},
        {"gone", base, black, LineStyle::none, LineStyle::single},
        {" e ", base, black, LineStyle::none, LineStyle::none},
        {"link", base, linkBlue, LineStyle::single, LineStyle::none},
        {" f ", base, black, LineStyle::none, LineStyle::none},
        {"both", base.withTraits(true, true), black, LineStyle::none, LineStyle::none},
    };
    const std::vector<Piece> got = pieces(out);
    // `expected` covers the 12 inline runs, and the final run is the newline that closes the
    // block.
    ASSERT_EQ(got.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].attributes.font, expected[i].font);
        EXPECT_EQ(got[i].attributes.foreground, expected[i].color);
        EXPECT_EQ(got[i].attributes.underline, expected[i].underline);
        EXPECT_EQ(got[i].attributes.strikethrough, expected[i].strike);
    }
    // The closing newline: the block's font and style, no colour.
    EXPECT_EQ(got.back().text, "\n");
    EXPECT_EQ(got.back().attributes.font, base);
    EXPECT_FALSE(got.back().attributes.foreground);
    EXPECT_TRUE(got.back().attributes.paragraphStyle);
}

TEST(MarkdownRenderer, InlineTextKeepsLiteralsAndBlanks) {
    struct Case {
        std::string source;
        std::string text;
    };
    // Raw HTML tags and unknown entities stay literal, while known entities are decoded. Backslash
    // escapes drop the backslash, intraword underscores and unclosed markers stay as typed,
    // autolinks lose their angle brackets, and images render only their alt text.
    const Case cases[] = {
        // Block syntax after a block marker stays literal.
        {"> # not heading", "# not heading\n"},
        {"> 1. not list", "1. not list\n"},
        {"- > not quote", "\u2022\t> not quote\n"},
        {"- [ref]: /url", "\u2022\t[ref]: /url\n"},
        {"-     four spaces", "\u2022\t    four spaces\n"},
        {"<b>tag</b> &amp; &eacute; &#x41; &#66; &bogus;", "<b>tag</b> & \u00E9 A B &bogus;\n"},
        {"\\*escaped\\*", "*escaped*\n"},
        {"a_b_c", "a_b_c\n"},
        {"**unclosed", "**unclosed\n"},
        {"<https://a.example>", "https://a.example\n"},
        {"![alt text](pic.png)", "alt text\n"},
        {"tab\there", "tab\there\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderMarkdown(c.source, base, false).string(), c.text) << c.source;
}

// Named references must match case and end with `;`. Numeric references that decode to zero, a
// surrogate or a value above U+10FFFF become U+FFFD, and those with too many digits stay literal.
TEST(MarkdownRenderer, CharacterReferences) {
    struct Case {
        std::string source;
        std::string text;
    };
    const Case cases[] = {
        // Names from the whole HTML5 list, first and last in it, case-sensitive.
        {"&hearts; &alpha; &frac12; &Alpha;", "\u2665 \u03B1 \u00BD \u0391\n"},
        {"&AElig;&zwnj;&zwj;", "\u00C6\u200C\u200D\n"},
        {"&ClockwiseContourIntegral;", "\u2232\n"},
        {"&NotEqualTilde; &nvlt;", "\u2242\u0338 <\u20D2\n"},   // two code points each
        {"&HEARTS; &hearts &copy", "&HEARTS; &hearts &copy\n"}, // unknown, or no ";"
        // Numbers: decimal up to 7 digits, hex up to 6; nothing valid → U+FFFD.
        {"&#35; &#1234; &#X22; &#xD06;", "# \u04D2 \" \u0D06\n"},
        {"&#0; &#x110000; &#xD800; &#1114111;", "\uFFFD \uFFFD \uFFFD \U0010FFFF\n"},
        {"&#12345678; &#xabcdef0; &#;", "&#12345678; &#xabcdef0; &#;\n"},
        // Not recognised in code spans; escaped ampersands stay literal.
        {"`&hearts;` \\&hearts;", "&hearts; &hearts;\n"},
        {"**&frac34;**", "\u00BE\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderMarkdown(c.source, base, false).string(), c.text) << c.source;
}

// Inline styles are derived from the block font. In a level-two heading (15 points), a code span
// is 0.92 × 15 = 13.8 points and emphasis is the heading font made italic. The pieces are "Title
// ", "code", " " and "em".
TEST(MarkdownRenderer, InlineStylesFollowTheBlockFont) {
    const AttributedString out = renderMarkdown("## Title `code` *em*", base, false);
    const Font heading = base.withTraits(true, false).withSize(1.5 * base.size);
    const std::vector<Piece> got = pieces(out);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1].text, "code");
    EXPECT_EQ(got[1].attributes.font, Font::monospaced(0.92 * heading.size));
    EXPECT_EQ(got[3].text, "em");
    EXPECT_EQ(got[3].attributes.font, heading.withTraits(false, true));

    // The quote renders as "see here\n", so byte 4 is the first byte of the link text.
    const AttributedString quote = renderMarkdown("> see [here](x)", base, false);
    EXPECT_EQ(quote.attributesAt(0).foreground, quoteGrey);
    EXPECT_EQ(quote.attributesAt(4).foreground, linkBlue); // links win over the quote colour
}

// With `true`, foregrounds are semantic roles. Byte 0 is the paragraph, byte 5 starts "quote", and
// byte 11 is the code span. Fenced code keeps its fixed grey either way.
TEST(MarkdownRenderer, ScreenColoursFollowTheAppearance) {
    const AttributedString out = renderMarkdown("text\n> quote\n`c`", base, true);
    EXPECT_EQ(out.attributesAt(0).foreground->role, SemanticColor::label);
    EXPECT_EQ(out.attributesAt(5).foreground->role, SemanticColor::secondaryLabel);
    EXPECT_EQ(out.attributesAt(11).foreground->role, SemanticColor::label);
    const AttributedString code = renderMarkdown("```\nx\n```", base, true);
    EXPECT_EQ(code.attributesAt(0).foreground, Color::white(0.2));
}

// The string is built with an explicit length so that the embedded NUL and the bytes after it are
// included. Each invalid sequence becomes U+FFFD, and the bytes around it stay as they are.
TEST(MarkdownRenderer, HostileInputStaysLinearAndValid) {
    // Invalid UTF-8 and NUL bytes come out as valid text.
    static constexpr char bytes[] = "ok \xC3\x28 \xFF end\0x";
    const AttributedString bad = renderMarkdown(std::string(bytes, sizeof bytes - 1), base, false);
    EXPECT_NE(bad.string().find("ok \uFFFD( \uFFFD end"), std::string::npos);

    // 100000 empty lines: one run, one newline each.
    const AttributedString empties = renderMarkdown(std::string(100000, '\n'), base, false);
    EXPECT_EQ(empties.length(), 100001u);
    EXPECT_EQ(empties.runs().size(), 1u);

    // A 10 MB line; a line full of unmatched emphasis, bracket and code openers.
    std::string line;
    // The trailing space of the last "word " is trimmed and a newline is added, so the output
    // length equals the input length.
    while (line.size() < 10 * 1024 * 1024)
        line += "word ";
    EXPECT_EQ(renderMarkdown(line, base, false).length(),
              line.size()); // trailing blank trimmed, newline added
    std::string openers;
    // Unmatched openers stay literal, so only the same trim-and-newline change applies.
    while (openers.size() < 1024 * 1024)
        openers += "*[_a ";
    EXPECT_EQ(renderMarkdown(openers, base, false).length(), openers.size());
    // Only the first `>` is taken as the quote marker, and the remaining 199999 stay as text.
    const AttributedString quotes = renderMarkdown(std::string(200000, '>') + " x", base, false);
    EXPECT_EQ(quotes.string(), std::string(199999, '>') + " x\n");
    std::string markers;
    // Only the first marker becomes a list item. The bullet is 3 bytes in UTF-8 and is followed by
    // a tab, so the output starts with those 4 bytes.
    for (int i = 0; i < 50000; ++i)
        markers += "- ";
    const AttributedString lists = renderMarkdown(markers + "x", base, false);
    EXPECT_EQ(lists.string().substr(0, 4), "\u2022\t");
}

} // namespace
} // namespace vrix
