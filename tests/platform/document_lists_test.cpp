// List markers of the RTF and Word 97 readers: the marker, a tab, and the list's indents, as
// the DOCX reader lays them out. lists.doc and lists.rtf are lists.fodt saved by LibreOffice 7.4.

#include "document_test_support.h"
#include "platform/documents/doc_reader.h"
#include "platform/documents/list_markers.h"
#include "platform/documents/rtf_reader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using namespace vrix;

namespace {

const std::filesystem::path fixtures = std::filesystem::path(VRIX_FIXTURES_DIR) / "documents";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The same RTF without the markers written for readers that do not number.
std::string withoutListText(std::string rtf) {
    for (size_t at; (at = rtf.find("{\\listtext")) != std::string::npos;)
        rtf.erase(at, rtf.find('}', at) - at + 1);
    return rtf;
}

const ParagraphStyle& styleOf(const AttributedString& text, const std::string& what) {
    const size_t at = text.string().find(what);
    EXPECT_NE(at, std::string::npos) << what;
    static const ParagraphStyle none;
    const auto& style = text.attributesAt(at == std::string::npos ? 0 : at).paragraphStyle;
    return style ? *style : none;
}

// Levels: "1." at 36 pt, "1.a)" at 72 pt, a bullet at 108 pt; a simple list in lower roman
// from iii; \ls2 restarts list 7 at 1.
const std::string listTable =
    R"({\fonttbl{\f0 Times;}{\f1\fcharset2 Symbol;}})"
    R"({\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;})"
    R"({\levelnumbers\'01;}\fi-360\li720}{\listlevel\levelnfc4\levelstartat1)"
    R"({\leveltext\'04\'00.\'01);}{\levelnumbers\'01\'03;}\fi-360\li1440})"
    R"({\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}{\levelnumbers;}\f1\fi-360\li2160}\listid7})"
    R"({\list\listsimple{\listlevel\levelnfc2\levelstartat3{\leveltext\'02\'00);}{\levelnumbers\'01;}})"
    R"(\listid8}}{\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1})"
    R"({\listoverride\listid7\listoverridecount1{\lfolevel\listoverridestartat\levelstartat1}\ls2})"
    R"({\listoverride\listid8\listoverridecount0\ls3}})";

} // namespace

TEST(ListCounters, CountAsWordCounts) {
    ListLevelFormats levels;
    levels[0] = {NumberFormat::decimal, "%1.", 0}; // counts from 0
    levels[1] = {NumberFormat::lowerRoman, "%1.%2", 1};
    levels[2] = {NumberFormat::bullet, "\xEF\x82\xB7", 1};
    levels[3] = {NumberFormat::none, "", 1};
    ListCounters counters;
    std::string markers;
    for (int level : {1, 0, 0, 1, 1, 2, 3, 0, 1, 9, -1})
        markers += counters.next(levels, level) + "|";
    counters.restartAt(0, 7);
    markers += counters.next(levels, 0);
    // A level not counted yet shows its first number; deeper levels start over after an item.
    EXPECT_EQ(markers, "0.i|0.|1.|1.i|1.ii|\u2022||2.|2.i|||7.");
}

// A hostile level cannot make every item a large piece of text, nor a count wrap around.
TEST(ListCounters, MarkersStayShortAndCountsStopAtTheLargestNumber) {
    ListLevelFormats levels;
    levels[0] = {NumberFormat::lowerLetter, "%1", 100000}; // "d" 3847 times
    levels[1].text.clear();
    for (int i = 0; i < 100; ++i)
        levels[1].text += "\u2022"; // 300 bytes: cut between two characters
    levels[2] = {NumberFormat::decimal, std::string(200, '.') + "%1%1%1", 1};
    levels[3] = {NumberFormat::bullet, std::string(4096, 'x'), 1};
    levels[4] = {NumberFormat::decimal, "%5.", std::numeric_limits<long>::max()};
    ListCounters counters;
    EXPECT_EQ(counters.next(levels, 0), std::string(maxListMarkerBytes, 'd'));
    std::string bullets;
    for (int i = 0; i < 85; ++i)
        bullets += "\u2022";
    EXPECT_EQ(counters.next(levels, 1), bullets);
    EXPECT_EQ(counters.next(levels, 2), std::string(200, '.') + std::string(56, 'd'));
    EXPECT_EQ(counters.next(levels, 3), std::string(maxListMarkerBytes, 'x'));
    EXPECT_EQ(counters.next(levels, 4), "9223372036854775807.");
    EXPECT_EQ(counters.next(levels, 4), "9223372036854775807.");
}

// Counters formatted on their own (as an HTML list numbers its items) keep the letters' length
// within a marker's, however far a long list counts.
TEST(ListCounters, LetteredCountersStayWithinAMarkersLength) {
    EXPECT_EQ(formatCounter(27, NumberFormat::lowerLetter), "aa");
    EXPECT_EQ(formatCounter(54, NumberFormat::upperLetter), "BBB");
    EXPECT_EQ(formatCounter(100000, NumberFormat::lowerLetter),
              std::string(maxListMarkerBytes, 'd'));
}

TEST(RtfLists, MarkersAsWrittenOrCounted) {
    struct Case {
        const char* what;
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {"TextEdit: \\listtext with tabs around the bullet",
         "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}" + listTable +
             "\\pard\\li720\\fi-720\\ls1\\ilvl0 {\\listtext\t\\uc0\\u8226 \t}one\\\n"
             "{\\listtext\t\\uc0\\u8226 \t}two\\\n\\pard after}",
         "\u2022\tone\n\u2022\ttwo\nafter"},
        {"Word 6: \\pntext, and a Symbol-font bullet",
         R"({\rtf1\ansi{\fonttbl{\f0 Times;}{\f1\fcharset2 Symbol;}})"
         R"(\pard{\pntext\f0 1.\tab}{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}\fi-360\li360 one\par)"
         R"({\pntext\f0 2.\tab}two\par)"
         R"(\pard{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1{\pntxtb\'b7}}dot\par})",
         "1.\tone\n2.\ttwo\n\u2022\tdot\n"},
        {"the list table: levels, continuing, restarting, a simple list",
         R"({\rtf1)" + listTable +
             R"(\pard\ls1\ilvl0 one\par\pard\ls1\ilvl1 one a\par\pard\ls1\ilvl2 dot\par)"
             R"(\pard\ls1\ilvl1 one b\par\pard plain\par\pard\ls1 two\par)"
             R"(\pard\ls2 restarted\par\pard\ls2 next\par)"
             R"(\pard\ls3\ilvl4 simple\par\pard\ls3 simple two\par\pard\ls9 unknown\par})",
         "1.\tone\n1.a)\tone a\n\u2022\tdot\n1.b)\tone b\nplain\n2.\ttwo\n1.\trestarted\n"
         "2.\tnext\niii)\tsimple\niv)\tsimple two\nunknown\n"},
        {"what the writer wrote wins, once per paragraph; an empty item keeps its number, an "
         "item opening with hidden text too",
         R"({\rtf1)" + listTable +
             R"(\pard\ls1 {\listtext 7.\tab}seven\par)"
             R"(\pard\ls1 {\listtext\f1\'b7\tab}{\listtext x\tab}dot\par)"
             R"(\pard\ls1\ilvl2 {\listtext \u0\'00\tab}nothing written\par)"
             R"(\pard\ls1 \par\pard\ls1 {\v hidden }shown\par})",
         "7.\tseven\n\u2022\tdot\n\u2022\tnothing written\n3.\t\n4.\tshown\n"},
        {"items in table cells, an empty one too: the cell's tab comes before the marker",
         R"({\rtf1)" + listTable +
             R"(\trowd\cellx100\cellx200\cellx300\pard\intbl\ls1 {\listtext 1.\tab}a\cell)"
             R"({\listtext 2.\tab}b\cell c\cell\row)"
             R"(\trowd\cellx100\cellx200\cellx300\pard\intbl\ls1 d\cell\cell\pard\intbl plain\cell\row})",
         "1.\ta\t2.\tb\t3.\tc\n4.\td\t5.\t\tplain\n"},
        {"old \\pn groups alone: formats, levels, text before and after, continuation",
         R"({\rtf1{\fonttbl{\f0 Times;}{\f1\fcharset2 Symbol;}})"
         R"(\pard{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}one\par)"
         R"(\pard{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}two\par)"
         R"(\pard{\*\pn\pnlvlcont}more of two\par)"
         R"(\pard{\*\pn\pnlvl2\pnlcltr{\pntxtb (}{\pntxta )}}sub\par)"
         R"(\pard{\*\pn\pnlvlbody\pnucrm\pnstart1{\pntxta .}}three\par\pard plain\par)"
         R"(\pard{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}again\par)"
         R"(\pard{\*\pn\pnlvlblt\pnf1{\pntxtb\'b7}}dot\par})",
         "1.\tone\n2.\ttwo\nmore of two\n(a)\tsub\nIII.\tthree\nplain\n1.\tagain\n"
         "\u2022\tdot\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readRtf(c.rtf).string(), c.text) << c.what;
    }
}

TEST(RtfLists, ItemsTakeTheLevelsIndentsUnlessTheyStateTheirOwn) {
    const AttributedString text =
        readRtf(R"({\rtf1)" + listTable +
                R"(\pard\ls1\ilvl1 level\par\pard\ls1\li1000\fi0 own\par\pard plain\par})");
    const ParagraphStyle& level = styleOf(text, "level");
    EXPECT_DOUBLE_EQ(level.headIndent, 72);
    EXPECT_DOUBLE_EQ(level.firstLineHeadIndent, 54);
    ASSERT_EQ(level.tabStops.size(), 1u);
    EXPECT_DOUBLE_EQ(level.tabStops[0].location, 72);
    const ParagraphStyle& own = styleOf(text, "own");
    EXPECT_DOUBLE_EQ(own.headIndent, 50);
    EXPECT_DOUBLE_EQ(own.firstLineHeadIndent, 50);
    ASSERT_EQ(own.tabStops.size(), 1u);
    EXPECT_DOUBLE_EQ(own.tabStops[0].location, 50);
    EXPECT_FALSE(text.attributesAt(text.string().find("plain")).paragraphStyle);
}

TEST(RtfLists, BrokenListTablesEndCleanly) {
    std::string levels;
    for (int i = 0; i < 12; ++i)
        levels +=
            R"({\listlevel\levelnfc99{\leveltext\'ff\'08\'07\u-1 ?;}{\levelnumbers\'ff\'01;}})";
    const std::string rtf = R"({\rtf1{\*\listtable{\list)" + levels +
                            R"(\listid1}{\list\listid1}}{\*\listoverridetable{\listoverride)"
                            R"(\listid1\ls1{\lfolevel\listoverridestartat\levelstartat-5}}})"
                            R"(\pard\ls1\ilvl99 x\par\pard\ls-3\ilvl-2 y\par)"
                            R"({\listtext{\listtext a}b\par}\pard{\*\pn\pnlvl99\pnstart-7}z\par)"
                            R"(\pard{\*\pn\pnlvl-2147483648\pnstart2147483647}w\par}})";
    const std::string text = readRtf(rtf).string();
    EXPECT_NE(text.find("x\n"), std::string::npos);
    EXPECT_NE(text.find("y\n"), std::string::npos);
    EXPECT_NE(text.find("z\n"), std::string::npos);
    EXPECT_NE(text.find("2147483647\tw\n"), std::string::npos);
}

// Marker texts as written are kept to their first 256 bytes, cut between characters.
TEST(RtfLists, LongWrittenMarkersAreCut) {
    std::string e300;
    for (int i = 0; i < 300; ++i)
        e300 += "\\'e9";
    std::string e128;
    for (int i = 0; i < 128; ++i)
        e128 += "\u00E9";
    const std::string rtf = R"({\rtf1\ansi\pard{\listtext )" + e300 + R"(\tab}one\par)" +
                            R"(\pard{\*\pn\pnlvlblt{\pntxtb )" + e300 + R"(}}two\par})";
    EXPECT_EQ(readRtf(rtf).string(), e128 + "\tone\n" + e128 + "\ttwo\n");
}

// Items under one numbered at 100000 in letters, whose level repeats that number in every
// placeholder it can hold, stay short.
TEST(RtfLists, RepeatedHugeNumbersStayShort) {
    std::string repeated = "\\'ff";
    for (int i = 0; i < 255; ++i)
        repeated += "\\'00";
    const std::string rtf =
        R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc4\levelstartat100000{\leveltext\'01\'00;}})"
        R"({\listlevel\levelnfc0{\leveltext)" +
        repeated +
        R"(;}}\listid1}}{\*\listoverridetable{\listoverride\listid1\ls1}})"
        R"(\pard\ls1 top\par\ilvl1 a\par b\par c\par})";
    const std::string text = readRtf(rtf).string();
    EXPECT_EQ(text.substr(text.size() - 3), "\tc\n");
    EXPECT_LE(text.size(), 4 * (maxListMarkerBytes + 1) + 14);
}

// The same document as Word 97 and as RTF, both saved by LibreOffice, read as the DOCX reader
// reads it; its RTF read through the list table alone gives the same markers.
TEST(LibreOfficeLists, DocAndRtfGiveTheSameMarkers) {
    const std::string expected = "Lists\n1.\tone\n2.\ttwo\na)\ttwo a\nb)\ttwo b\n2.b.i.\ttwo b i\n"
                                 "2.b.ii.\ttwo b ii\n3.\tthree\na)\tthree a\nBetween\n4.\tfour\n"
                                 "1.\trestart one\n(I)\troman\nI.A.\troman a\n(II)\troman two\n"
                                 "\u2022\tdot\n\u25E6\tcircle\n";
    const std::string rtf = fileText(fixtures / "lists.rtf");
    const AttributedString doc = readDoc(fixtures / "lists.doc");
    const AttributedString written = readRtf(rtf);
    const AttributedString counted = readRtf(withoutListText(rtf));
    // The third-level bullet is "–": LibreOffice keeps it as such in RTF, but as a symbol-font
    // character (shown as "•", as the DOCX reader shows one) in Word files.
    EXPECT_EQ(doc.string(), expected + "\u2022\tdash\nEnd\n");
    EXPECT_EQ(written.string(), expected + "\u2013\tdash\nEnd\n");
    // LibreOffice states the restart only in the marker it writes: by its list table alone,
    // the list goes on counting, as Word counts it.
    std::string continued = written.string();
    continued.replace(continued.find("1.\trestart"), 2, "5.");
    EXPECT_EQ(counted.string(), continued);
    for (const AttributedString* text : {&doc, &written, &counted}) {
        const ParagraphStyle& item = styleOf(*text, "two a");
        EXPECT_DOUBLE_EQ(item.headIndent, 72);
        EXPECT_DOUBLE_EQ(item.firstLineHeadIndent, 54);
        ASSERT_EQ(item.tabStops.size(), 1u);
        EXPECT_DOUBLE_EQ(item.tabStops[0].location, 72);
        EXPECT_DOUBLE_EQ(styleOf(*text, "two b i").firstLineHeadIndent, 72);
    }
}
