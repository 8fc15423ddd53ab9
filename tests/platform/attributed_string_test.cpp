/*
 * Tests AttributedString, a UTF-8 string whose attributes sit in runs that each hold a start byte
 * offset and a TextAttributes, and textFont's mapping from DocumentOptions. Each test edits a
 * string and reads it back through runs(), attributesAt or the enumerate calls. After each edit,
 * expectWellFormed checks that no empty or unmerged runs are left behind. The last edit test
 * compares a scripted series of font changes with a plain per-byte vector.
 */
#include "model/options.h"
#include "platform/text/attributed_string.h"

#include <gtest/gtest.h>
#include <vector>

namespace vrix {
namespace {

TextAttributes withFont(double size) {
    TextAttributes a;
    a.font = Font::system(size);
    return a;
}

// Enumerates from 0 for length() bytes. Unlike runs(), which gives only start offsets, the ranges
// here also carry each run's length.
std::vector<std::pair<TextRange, TextAttributes>> runsOf(const AttributedString& s) {
    std::vector<std::pair<TextRange, TextAttributes>> out;
    s.enumerateAttributes({0, s.length()},
                          [&](TextRange r, const TextAttributes& a) { out.emplace_back(r, a); });
    return out;
}

// Checks the invariants every operation must keep.
void expectWellFormed(const AttributedString& s) {
    const auto& runs = s.runs();
    if (s.empty()) {
        EXPECT_TRUE(runs.empty());
        return;
    }
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().start, 0u);
    // Starts must rise strictly, so no run is empty. Neighbours must differ, so every edit has to
    // merge the equal runs it leaves side by side.
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_LT(runs[i - 1].start, runs[i].start);
        EXPECT_NE(runs[i - 1].attributes, runs[i].attributes) << "unmerged neighbours at " << i;
    }
    EXPECT_LT(runs.back().start, s.length());
}

TEST(AttributedString, AppendMergesEqualNeighboursAndKeepsByteOffsets) {
    AttributedString s;
    s.append("città ", withFont(12)); // "à" is two bytes
    s.append("e ", withFont(12));
    // "città " is 7 bytes and "e " adds 2, so the two 12-point appends merge into one 9-byte run.
    // "mare" then starts a 4-byte run at 9, for 13 bytes in all.
    s.append("mare", withFont(14));
    s.append("", withFont(20)); // empty appends add no run
    expectWellFormed(s);
    EXPECT_EQ(s.string(), "città e mare");
    EXPECT_EQ(s.length(), 13u);
    const auto runs = runsOf(s);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, (TextRange{0, 9}));
    EXPECT_EQ(runs[1].first, (TextRange{9, 4}));
    EXPECT_EQ(runs[1].second.font->size, 14);

    // The appended run has the same 14-point attributes as the last run, so it extends that run
    // and the count stays at 2.
    AttributedString tail("!", withFont(14));
    s.append(tail);
    expectWellFormed(s);
    EXPECT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.string(), "città e mare!");
}

TEST(AttributedString, SetAndAddAttributesSplitAndRemergeRuns) {
    AttributedString s("abcdefghij", withFont(12));
    // Colouring bytes 2 to 4 of the single run splits it into [0,2), [2,5) and [5,10).
    s.setForeground({2, 3}, Color::white(0.4));
    expectWellFormed(s);
    ASSERT_EQ(s.runs().size(), 3u);
    TextRange effective;
    // Through the out pointer, attributesAt also reports the whole run holding byte 3.
    const TextAttributes& mid = s.attributesAt(3, &effective);
    EXPECT_EQ(effective, (TextRange{2, 3}));
    EXPECT_EQ(mid.foreground, Color::white(0.4));
    EXPECT_EQ(mid.font, Font::system(12)); // kept

    TextAttributes extra;
    extra.underline = LineStyle::single;
    s.addAttributes({0, 10}, extra);
    expectWellFormed(s);
    for (const auto& [range, attrs] : runsOf(s))
        EXPECT_EQ(attrs.underline, LineStyle::single);
    EXPECT_EQ(s.attributesAt(2).foreground, Color::white(0.4));

    // Undoing the colour merges everything back into one run.
    s.modifyAttributes({2, 3}, [](TextAttributes& a) { a.foreground.reset(); });
    expectWellFormed(s);
    // Once the colour is gone, all three runs carry equal font and underline, so they must merge.
    EXPECT_EQ(s.runs().size(), 1u);

    // Ranges past the end are clamped, never rejected.
    s.setStrikethrough({8, 100}, LineStyle::single);
    expectWellFormed(s);
    EXPECT_EQ(s.attributesAt(9).strikethrough, LineStyle::single);
    EXPECT_EQ(s.attributesAt(7).strikethrough, LineStyle::none);
    // A range starting at byte 50 of a 10-byte string clamps to nothing; it must leave the runs
    // well formed.
    s.setFont({50, 5}, Font::monospaced(9));
    expectWellFormed(s);
}

TEST(AttributedString, EnumerateAttributeJoinsRunsWithTheSameValue) {
    AttributedString s;
    TextAttributes noFont;
    noFont.foreground = Color::black();
    TextAttributes bold = withFont(12);
    bold.font->bold = true;
    s.append("aa", noFont);
    s.append("bb", withFont(12));
    s.append("cc", bold);
    s.append("dd", noFont);
    TextAttributes red = noFont;
    red.foreground = Color::rgba(1, 0, 0);
    s.append("ee", red); // still no font: joins the previous stretch

    std::vector<TextRange> missing;
    // The comparison is on the font alone. "dd" and "ee" differ in colour but both lack a font, so
    // they come back as one stretch {6,4}.
    s.enumerateAttribute(TextAttribute::font, {0, s.length()},
                         [&](TextRange r, const TextAttributes& a) {
                             if (!a.font)
                                 missing.push_back(r);
                         });
    EXPECT_EQ(missing, (std::vector<TextRange>{{0, 2}, {6, 4}}));

    // A range inside runs is clipped; "bb" and "cc" both have no colour.
    std::vector<TextRange> seen;
    s.enumerateAttribute(TextAttribute::foreground, {1, 6},
                         [&](TextRange r, const TextAttributes&) { seen.push_back(r); });
    // {1,6} cuts "aa" to {1,1} and "dd" to {6,1}. "bb" and "cc" join as {2,4}, though their fonts
    // differ.
    EXPECT_EQ(seen, (std::vector<TextRange>{{1, 1}, {2, 4}, {6, 1}}));
}

TEST(AttributedString, SubstringKeepsRunsRelativeToItsStart) {
    AttributedString s;
    s.append("one ", withFont(10));
    s.append("two ", withFont(11));
    s.append("three", withFont(12));
    // Bytes 2 to 9: each run keeps its part, shifted back by 2, so "th" of the third run lands at
    // {6,2}.
    const AttributedString sub = s.substring({2, 8});
    expectWellFormed(sub);
    EXPECT_EQ(sub.string(), "e two th");
    const auto runs = runsOf(sub);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, (TextRange{0, 2}));
    EXPECT_EQ(runs[1].first, (TextRange{2, 4}));
    EXPECT_EQ(runs[2].first, (TextRange{6, 2}));
    EXPECT_EQ(runs[2].second.font->size, 12);
    EXPECT_TRUE(s.substring({20, 3}).empty());
}

TEST(AttributedString, ManySmallEditsStayWellFormed) {
    // A scripted mix of edits, checked against a per-byte model.
    AttributedString s;
    std::vector<double> model;
    for (int i = 0; i < 200; ++i) {
        // Sizes cycle 10, 11, 12, so the 600 bytes start as 200 runs of 3 bytes.
        const double size = 10 + i % 3;
        s.append("xyz", withFont(size));
        model.insert(model.end(), 3, size);
    }
    for (std::size_t k = 0; k < 300; ++k) {
        // loc stays inside the string, but loc + len may pass the end. For example, k = 16 gives
        // loc 592 and len 15. A k that is a multiple of 23 gives an empty range.
        const std::size_t loc = (k * 37) % model.size();
        const std::size_t len = (k * 11) % 23;
        const double size = 10 + static_cast<double>(k % 4);
        s.setFont({loc, len}, Font::system(size));
        // The model clamps just as setFont clamps ranges past the end.
        for (std::size_t i = loc; i < std::min(model.size(), loc + len); ++i)
            model[i] = size;
    }
    expectWellFormed(s);
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(s.attributesAt(i).font->size, model[i]) << "at " << i;
}

TEST(TextFont, FamilyOfTheChoiceAtTheChosenSize) {
    const std::pair<FontChoice, std::string> cases[] = {{FontChoice::system, "sans-serif"},
                                                        {FontChoice::serif, "serif"},
                                                        {FontChoice::monospaced, "monospace"}};
    for (const auto& [choice, family] : cases) {
        DocumentOptions o;
        o.font = choice;
        o.fontSize = 12;
        EXPECT_EQ(textFont(o), (Font{family, 12, false, false}));
    }
}

} // namespace
} // namespace vrix
