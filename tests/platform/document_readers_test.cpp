/*
 * Tests the readers that turn plain text, ZIP packages, RTF, DOCX, ODT, HTML and binary web
 * archives into an AttributedString, along with the helpers they share: decodeText, ZipArchive and
 * resolveUrl. Each test builds its input in memory with makeZip, docxWith, encodeAs or webArchive.
 * It then checks the resulting string and its attributes through attributesAt and through
 * textWhere with predicates such as isBold, isItalic and isRed. Malformed packages and documents
 * are expected to throw DocumentError. Oversized, deeply nested or costly input is instead
 * expected to finish with its text kept.
 */
#include "document_test_support.h"
#include "platform/documents/document_error.h"
#include "platform/documents/docx_reader.h"
#include "platform/documents/html_reader.h"
#include "platform/documents/odt_reader.h"
#include "platform/documents/rtf_reader.h"
#include "platform/documents/text_encoding.h"
#include "platform/documents/webarchive_reader.h"
#include "platform/documents/zip_archive.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

using namespace vrix;
using namespace vrix::testing;
using namespace std::string_literals;

// ---- plain text ---------------------------------------------------------------------------

TEST(DecodeText, EncodingsInOrder) {
    struct Case {
        std::string bytes;
        // std::nullopt marks input that decodeText must refuse as binary rather than decode.
        std::optional<std::string> text;
    };
    // The BOM cases hold NUL bytes, yet they decode while the last case with NULs is refused. So a
    // BOM has to be checked before the NUL test.
    const Case cases[] = {
        {"", ""s},
        {"plain ascii", "plain ascii"s},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         "caf\xC3\xA9"s}, // UTF-8 BOM removed
        {"\xFF\xFE"
         "h\0i\0"s,
         "hi"s}, // UTF-16LE BOM
        {"\xFE\xFF"
         "\0h\0i"s,
         "hi"s}, // UTF-16BE BOM
        {"caf\xE9 \x80 \x93x\x94", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"s}, // 1252
        {"d\x81 \x80", "d\xC2\x81 \xC2\x80"s}, // 0x81 is undefined in 1252: all ISO Latin 1
        {"PNG\0\0\x01binary"s, std::nullopt},  // NUL bytes: binary, not text
    };
    for (const Case& c : cases) {
        // The input bytes go into the failure message so a failing case can be told apart.
        EXPECT_EQ(decodeText(c.bytes), c.text) << c.bytes;
    }
}

// Fifty copies of one line give far longer input than the short lines tested below.
TEST(DecodeText, CorpusStyleWindows1252HasNoReplacementCharacters) {
    std::string bytes;
    for (int i = 0; i < 50; ++i)
        bytes += "Citt\xE0 \xA7 \xA9 na\xEFve \x93quoted\x94\r\n";
    const auto text = decodeText(bytes);
    ASSERT_TRUE(text);
    // This is the UTF-8 form of the replacement character: no byte of the input may be turned into
    // it.
    EXPECT_EQ(text->find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(text->find("Citt\xC3\xA0 \xC2\xA7 \xC2\xA9"), std::string::npos);
}

// Short Western lines in Windows-1252: uchardet names most of them ISO-8859-13, IBM852,
// ISO-8859-2, ISO-8859-10, Windows-1250 or VISCII. Its Latin single-byte answers are not
// trusted (Italian text is still read as IBM852 at 2 KB), so these are Windows-1252.
const char* const shortWesternLines[] = {
    // Italian
    "Universit\u00e0 di Bologna",
    "Citt\u00e0 del Vaticano",
    "Luned\u00ec sar\u00e0 pi\u00f9 caldo.",
    "La felicit\u00e0 \u00e8 qui.",
    "Virt\u00f9 e libert\u00e0",
    "Ho mangiato le lasagne pi\u00f9 buone della citt\u00e0.",
    "Non c'\u00e8 niente da fare, \u00e8 cos\u00ec.",
    "Perch\u00e9 no?",
    // French
    "Caf\u00e9 au lait",
    "\u00c7a va tr\u00e8s bien.",
    "O\u00f9 est la biblioth\u00e8que?",
    "L'\u00e9t\u00e9 dernier, nous sommes all\u00e9s \u00e0 la mer.",
    "Le gar\u00e7on a re\u00e7u une lettre.",
    "Vous pouvez obtenir une copie \u00e0\u00a0:",
    // German
    "Gr\u00fc\u00dfe aus M\u00fcnchen",
    "\u00dcber den Wolken",
    "M\u00e4dchen und Jungen",
    "Die Stra\u00dfe ist nass.",
    "\u00c4pfel, \u00d6l und \u00dcbung",
    // Spanish
    "\u00bfD\u00f3nde est\u00e1 la estaci\u00f3n?",
    "Espa\u00f1a y Portugal",
    "El ni\u00f1o comi\u00f3 una manzana.",
    "La canci\u00f3n del coraz\u00f3n",
    "Se\u00f1or Mu\u00f1oz",
    "Inform\u00e1tica y programaci\u00f3n",
    "A\u00f1o nuevo, vida nueva.",
    "se intent\u00f3 eliminar una tupla invisible",
};

TEST(DecodeText, ShortWesternLinesAreWindows1252) {
    // These are the same lines the HTML reader test below wraps in a paragraph.
    for (const char* line : shortWesternLines) {
        const std::string bytes = encodeAs(line, "WINDOWS-1252");
        // An empty result means encodeAs could not encode the line. ASSERT stops there, before
        // decodeText sees empty input.
        ASSERT_FALSE(bytes.empty()) << line;
        EXPECT_EQ(decodeText(bytes), std::string(line)) << line;
        // A trailing CR LF must come through unchanged and must not tip the result to another
        // encoding.
        EXPECT_EQ(decodeText(bytes + "\r\n"), std::string(line) + "\r\n") << line;
    }
}

// Unlike the Latin single-byte answers above, detections of these scripts are expected to decide
// the decoding.
TEST(DecodeText, ReliableDetectionsStillDecide) {
    struct Case {
        const char* text;
        const char* charset;
    };
    const Case cases[] = {
        {"\u041c\u043e\u0441\u043a\u0432\u0430 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u0430 "
         "\u0420\u043e\u0441\u0441\u0438\u0438.",
         "WINDOWS-1251"},
        {"\u041c\u043e\u0441\u043a\u0432\u0430 \u0441\u0442\u043e\u043b\u0438\u0446\u0430 "
         "\u0420\u043e\u0441\u0441\u0438\u0438.",
         "KOI8-R"},
        {"\u0397 \u0391\u03b8\u03ae\u03bd\u03b1 \u03b5\u03af\u03bd\u03b1\u03b9 \u03b7 "
         "\u03c0\u03c1\u03c9\u03c4\u03b5\u03cd\u03bf\u03c5\u03c3\u03b1.",
         "ISO-8859-7"},
        {"\u6771\u4eac\u306f\u65e5\u672c\u306e\u9996\u90fd\u3067\u3042\u308a\u3001"
         "\u4e16\u754c\u3067\u3082\u6709\u6570\u306e\u5927\u90fd\u5e02\u3067\u3059\u3002",
         "SHIFT_JIS"},
        {"\u5317\u4eac\u662f\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u7684\u9996\u90fd"
         "\uff0c\u4e5f\u662f\u5168\u56fd\u7684\u653f\u6cbb\u548c\u6587\u5316\u4e2d\u5fc3\u3002",
         "GB18030"},
        {"\uc11c\uc6b8\uc740 \ub300\ud55c\ubbfc\uad6d\uc758 \uc218\ub3c4\uc774\uba70 "
         "\uac00\uc7a5 \ud070 \ub3c4\uc2dc\uc785\ub2c8\ub2e4.",
         "EUC-KR"},
    };
    for (const Case& c : cases) {
        const std::string bytes = encodeAs(c.text, c.charset);
        ASSERT_FALSE(bytes.empty()) << c.charset;
        EXPECT_EQ(decodeText(bytes), std::string(c.text)) << c.charset;
    }
}

// ---- zip packages -------------------------------------------------------------------------

TEST(ZipArchive, ReadsPartsAndRefusesBrokenPackages) {
    // An absent part gives std::nullopt rather than an exception.
    const std::string zip = makeZip({{"a.xml", "<a>hello</a>"}});
    ZipArchive archive(zip);
    EXPECT_EQ(archive.read("a.xml"), "<a>hello</a>");
    EXPECT_EQ(archive.read("missing.xml"), std::nullopt);

    // A package cut in half, empty input and bytes that are no ZIP at all are each refused when
    // the archive is built, not later on read.
    EXPECT_THROW(ZipArchive(zip.substr(0, zip.size() / 2)), DocumentError);
    EXPECT_THROW(ZipArchive(""), DocumentError);
    EXPECT_THROW(ZipArchive("not a zip at all"), DocumentError);
}

TEST(ZipArchive, CorruptDataFailsTheCrcInsteadOfReturningGarbage) {
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "line " + std::to_string(i) + "\n";
    std::string zip = makeZip({{"a.txt", body}});
    // XOR with 0x55 changes the two bytes, yet the archive still opens. The damage shows only when
    // the part is read and its data is checked.
    zip[60] = static_cast<char>(zip[60] ^ 0x55); // inside the compressed data
    zip[70] = static_cast<char>(zip[70] ^ 0x55);
    ZipArchive archive(zip);
    EXPECT_THROW(archive.read("a.txt"), DocumentError);
}

TEST(ZipArchive, RefusesAPartThatInflatesPastTheRatioCap) {
    // This is skipped where libzip cannot compress with bzip2.
    if (!zip_compression_method_supported(ZIP_CM_BZIP2, 1)) {
        GTEST_SKIP() << "libzip without bzip2";
    }
    // 64 MB of zeros bzip2-compress to a few dozen bytes: far past 1000:1.
    const std::string zeros(64 * 1024 * 1024, '\0');
    const std::string zip = makeZip({{"word/document.xml", zeros}}, ZIP_CM_BZIP2);
    // 64 MB held in under 10000 bytes is a ratio above 6700:1. This ASSERT makes sure the package
    // really is that small before expecting the read to fail.
    ASSERT_LT(zip.size(), 10000u);
    ZipArchive archive(zip);
    EXPECT_THROW(archive.read("word/document.xml"), DocumentError);
}

// ---- RTF ----------------------------------------------------------------------------------

TEST(RtfReader, CharacterFormattingFontsAndColours) {
    // \fs counts half-points, so \fs24 is 12 pt and \fs40 is 20 pt. The colour table's first entry
    // is empty, so \cf1 is the red defined after it.
    const std::string rtf =
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1\froman Times New Roman;}})"
        R"({\colortbl;\red255\green0\blue0;}\f0\fs24 plain {\b bold} {\i italic} {\ul under} )"
        R"({\strike gone} {\cf1 red} {\f1\fs40 big}\par})";
    const AttributedString text = readRtf(rtf);
    EXPECT_EQ(text.string(), "plain bold italic under gone red big\n");
    EXPECT_EQ(textWhere(text, isBold), "bold");
    EXPECT_EQ(textWhere(text, isItalic), "italic");
    EXPECT_EQ(textWhere(text, isRed), "red");
    EXPECT_EQ(textWhere(text, [](auto& a) { return a.underline == LineStyle::single; }), "under");
    EXPECT_EQ(textWhere(text, [](auto& a) { return a.strikethrough != LineStyle::none; }), "gone");
    EXPECT_EQ(
        textWhere(text, [](auto& a) { return a.font && a.font->family == "Times New Roman"; }),
        "big");
    EXPECT_EQ(text.attributesAt(text.string().find("big")).font->size, 20);
    // \deff0 and \f0 make the first font table entry the default for text that names no font.
    EXPECT_EQ(text.attributesAt(0).font->family, "Helvetica");
}

TEST(RtfReader, TextEscapesAndCodePages) {
    struct Case {
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi caf\'e9 \'80})", "caf\xC3\xA9 \xE2\x82\xAC"},
        {R"({\rtf1\ansi\ansicpg1251 \'c0\'c1})", "\xD0\x90\xD0\x91"},
        {R"({\rtf1\ansi\ansicpg99999 caf\'e9})", "caf\xC3\xA9"}, // unknown: Windows-1252
        {R"({\rtf1 a\u8364?b\uc2\u8220\'93\'93c})", "a\xE2\x82\xAC"
                                                    "b\xE2\x80\x9C"
                                                    "c"},
        {R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"}, // surrogate pair: U+1F600
        {R"({\rtf1 x\tab y\line z\par w})", "x\ty\u2028z\nw"},
        {R"({\rtf1 a\{b\}c\\d\~e})", "a{b}c\\d\xC2\xA0"
                                     "e"},
        {R"({\rtf1 keep{\*\unknowndest hidden}{\info{\title t}}{\pict\bin4 {{{{} x{\v hid}})",
         "keep x"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "u"}{\fldrslt shown}}})", "shown"},
        {R"({\rtf1 \trowd\cellx100\cellx200 \intbl a\cell b\cell\row})", "a\tb\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readRtf(c.rtf).string(), c.text) << c.rtf;
    }
}

TEST(RtfReader, ParagraphFormatting) {
    // Lengths are in twips, twentieths of a point. \li720 is 36 pt and \fi-360 pulls the first
    // line back to 720 - 360 = 360 twips, 18 pt. \ri240 is 12 pt, \sb120 is 6 pt, \sa240 is 12 pt
    // and \tx1440 is 72 pt.
    const AttributedString text =
        readRtf(R"({\rtf1\pard\qc\li720\fi-360\ri240\sb120\sa240\tx1440 centered\par)"
                R"(\pard\qr right\par})");
    const ParagraphStyle& first = *text.attributesAt(0).paragraphStyle;
    EXPECT_EQ(first.alignment, TextAlignment::center);
    EXPECT_DOUBLE_EQ(first.headIndent, 36);
    // firstLineHeadIndent is measured from the margin, like headIndent, not from headIndent.
    EXPECT_DOUBLE_EQ(first.firstLineHeadIndent, 18);
    EXPECT_DOUBLE_EQ(first.tailIndent, 12);
    EXPECT_DOUBLE_EQ(first.paragraphSpacingBefore, 6);
    EXPECT_DOUBLE_EQ(first.paragraphSpacing, 12);
    ASSERT_EQ(first.tabStops.size(), 1u);
    EXPECT_DOUBLE_EQ(first.tabStops[0].location, 72);
    EXPECT_EQ(text.attributesAt(text.string().find("right")).paragraphStyle->alignment,
              TextAlignment::right);
}

TEST(RtfReader, HostileInputEndsCleanly) {
    // 100000 nested groups: read flat past the depth cap, text kept.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        deep += "{\\b ";
    deep += "deep";
    for (int i = 0; i < 100000; ++i)
        deep += "}";
    deep += "}";
    // All 100000 groups turn bold on, but only the text is checked here.
    EXPECT_EQ(readRtf(deep).string(), "deep");

    // A \bin length far past the end, unbalanced braces, a huge parameter.
    EXPECT_EQ(readRtf("{\\rtf1 a\\bin999999999999 junk").string(), "a");
    // Text after the outermost group closes is not read.
    EXPECT_EQ(readRtf("{\\rtf1 a}}}}} b").string(), "a");
    // An oversized \fs value does not stop the text that follows it from being read.
    EXPECT_EQ(readRtf("{\\rtf1 \\fs99999999999 x{{{").string(), "x");

    // Empty input and input without an RTF header are refused. The overflowing and truncated
    // documents above are read instead.
    EXPECT_THROW(readRtf(""), DocumentError);
    EXPECT_THROW(readRtf("plain text, not rtf"), DocumentError);
}

// ---- DOCX ---------------------------------------------------------------------------------

namespace {

const char* const wordNs =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

// The body is wrapped in w:document and w:body, with the namespace declared on the root.
// styles.xml and numbering.xml are added only when given, so tests can read a package without
// them.
std::string docxWith(const std::string& body, const std::string& styles = {},
                     const std::string& numbering = {}) {
    std::vector<std::pair<std::string, std::string>> parts{
        {"word/document.xml",
         std::string("<w:document ") + wordNs + "><w:body>" + body + "</w:body></w:document>"}};
    if (!styles.empty()) {
        parts.push_back(
            {"word/styles.xml", std::string("<w:styles ") + wordNs + ">" + styles + "</w:styles>"});
    }
    if (!numbering.empty()) {
        parts.push_back({"word/numbering.xml", std::string("<w:numbering ") + wordNs + ">" +
                                                   numbering + "</w:numbering>"});
    }
    return makeZip(parts);
}

} // namespace

TEST(DocxReader, RunsStylesHeadingsListsAndTables) {
    // w:sz counts half-points: the default 22 is 11 pt and Heading1's 32 is 16 pt bold. Cambria
    // comes from the document defaults, not from the style.
    const std::string styles =
        R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Cambria"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>)"
        R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>)"
        R"(<w:style w:type="character" w:styleId="Em"><w:rPr><w:i/></w:rPr></w:style>)";
    // numId 1 uses abstract list 0, decimal "%1." with a 720-twip left indent and a 360-twip
    // hanging indent, that is 36 pt and 36 - 18 = 18 pt. numId 2 uses abstract list 1, a bullet
    // level.
    const std::string numbering =
        R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>)"
        R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val=")"
        "\xEF\x82\xB7"
        R"("/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>)";
    // The deleted run is dropped and the inserted one kept. w:tab and w:br become a tab and
    // U+2028. The field shows its result "7", after the separate mark, rather than its PAGE
    // instruction. The two table cells are joined by a tab.
    const std::string body =
        R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:jc w:val="center"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>)"
        R"(<w:p><w:r><w:t xml:space="preserve">plain </w:t></w:r><w:r><w:rPr><w:b/><w:color w:val="FF0000"/></w:rPr><w:t>bold red</w:t></w:r>)"
        R"(<w:r><w:rPr><w:rStyle w:val="Em"/></w:rPr><w:t xml:space="preserve"> styled</w:t></w:r><w:r><w:tab/><w:t>t</w:t><w:br/><w:t>n</w:t></w:r>)"
        R"(<w:del><w:r><w:delText>deleted</w:delText></w:r></w:del><w:ins><w:r><w:t>+ins</w:t></w:r></w:ins></w:p>)"
        R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>one</w:t></w:r></w:p>)"
        R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>two</w:t></w:r></w:p>)"
        R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr></w:pPr><w:r><w:t>dot</w:t></w:r></w:p>)"
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
        R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)";
    const AttributedString text = readDocx(docxWith(body, styles, numbering));
    // Both list items share numId 1, so they count 1 and 2, and each marker is followed by a tab
    // before the item's text.
    EXPECT_EQ(text.string(), "Title\nplain bold red styled\tt\u2028n+ins\n1.\tone\n2.\ttwo\n"
                             "\u2022\tdot\na\tb\n7\n");
    const TextAttributes& title = text.attributesAt(0);
    EXPECT_TRUE(title.font->bold);
    EXPECT_EQ(title.font->size, 16);
    EXPECT_EQ(title.font->family, "Cambria");
    EXPECT_EQ(title.paragraphStyle->alignment, TextAlignment::center);
    EXPECT_EQ(textWhere(text, isRed), "bold red");
    EXPECT_EQ(textWhere(text, isItalic), " styled");
    // "plain" has no run properties, so it takes the 11 pt document default.
    EXPECT_EQ(text.attributesAt(text.string().find("plain")).font->size, 11);
    const ParagraphStyle& item = *text.attributesAt(text.string().find("1.")).paragraphStyle;
    EXPECT_DOUBLE_EQ(item.headIndent, 36);
    EXPECT_DOUBLE_EQ(item.firstLineHeadIndent, 18);
}

TEST(DocxReader, BrokenPackagesAreRefused) {
    // A package without word/document.xml, one whose XML never closes, and one cut 30 bytes short
    // are each refused.
    EXPECT_THROW(readDocx(makeZip({{"other.xml", "<a/>"}})), DocumentError);
    EXPECT_THROW(readDocx(makeZip({{"word/document.xml", "<w:document><w:body><w:p>"}})),
                 DocumentError);
    const std::string good = docxWith("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
    EXPECT_THROW(readDocx(good.substr(0, good.size() - 30)), DocumentError);
}

// &b; would expand to eight copies of &a;'s ten characters, 80 in all. The external entity points
// at a system file, whose contents must not appear. The "ok" after both must still be read.
TEST(DocxReader, EntityTricksStayInert) {
    // A DTD with a recursive and an external entity: nothing is expanded or fetched.
    const std::string body =
        std::string(
            "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
            "<w:document ") +
        wordNs + "><w:body><w:p><w:r><w:t>&b;&x;ok</w:t></w:r></w:p></w:body></w:document>";
    const AttributedString text = readDocx(makeZip({{"word/document.xml", body}}));
    EXPECT_EQ(text.string().find("root:"), std::string::npos);
    EXPECT_EQ(text.string().find("aaaaaaaaaa"), std::string::npos);
    EXPECT_NE(text.string().find("ok"), std::string::npos);
}

// ---- ODT ----------------------------------------------------------------------------------

TEST(OdtReader, StylesHeadingsListsAndTables) {
    const std::string content = R"(<?xml version="1.0"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0">
<office:automatic-styles>
 <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold" fo:color="#ff0000"/></style:style>
 <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic" style:text-underline-style="solid"/></style:style>
 <style:style style:name="C" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-left="1in"/></style:style>
 <text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/></text:list-style>
</office:automatic-styles>
<office:body><office:text>
 <text:h text:outline-level="1">Heading</text:h>
 <text:p text:style-name="C">plain <text:span text:style-name="B">bold red</text:span> <text:span text:style-name="I">it</text:span><text:s text:c="2"/>x<text:tab/>y<text:line-break/>z</text:p>
 <text:list text:style-name="L1"><text:list-item><text:p>first</text:p></text:list-item><text:list-item><text:p>second</text:p></text:list-item></text:list>
 <table:table><table:table-row><table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row></table:table>
</office:text></office:body></office:document-content>)";
    const AttributedString text = readOdt(makeZip({{"content.xml", content}}));
    // text:s with text:c="2" gives two spaces. text:tab gives a tab and text:line-break gives
    // U+2028.
    EXPECT_EQ(text.string(),
              "Heading\nplain bold red it  x\ty\u2028z\n1.\tfirst\n2.\tsecond\na\tb\n");
    EXPECT_TRUE(text.attributesAt(0).font->bold); // a heading without a style of its own
    EXPECT_EQ(textWhere(text, isRed), "bold red");
    EXPECT_EQ(textWhere(text, isItalic), "it");
    const ParagraphStyle& centered = *text.attributesAt(text.string().find("plain")).paragraphStyle;
    EXPECT_EQ(centered.alignment, TextAlignment::center);
    EXPECT_DOUBLE_EQ(centered.headIndent, 72);
    // A package holding styles.xml but no content.xml is refused.
    EXPECT_THROW(readOdt(makeZip({{"styles.xml", "<x/>"}})), DocumentError);
}

// ---- HTML ---------------------------------------------------------------------------------

TEST(HtmlReader, BlocksInlineTagsAndStyles) {
    // The title, style and script contents are not text. ul items get bullets, and ol start=3
    // numbers its item 3. An li whose content is a p still gets one marker. Cells are joined by
    // tabs, so the empty last cell leaves "c" followed by a tab. pre keeps its spaces and line
    // break, and entities are decoded.
    const std::string html = R"(<html><head><title>T</title><style>p{color:red}</style>
<script>var hidden = 1;</script></head><body>
<h1>Head</h1>
<p style="text-align:center">Some <b>bold</b>, <i>italic</i>, <u>under</u>, <s>gone</s> and
   <span style="color:#ff0000; font-size:18pt; font-family:'Courier New'">styled</span>
   text.<br>Next line</p>
<ul><li>one</li><li>two</li></ul>
<ol start="3"><li>three</li></ol>
<ul><li><p>loose</p></li></ul>
<table><tr><td>a</td><td>b</td></tr><tr><th>c</th><td></td></tr></table>
<pre>  keep   spaces
line</pre>
<p>A &amp; B &lt; C &eacute;</p>
</body></html>)";
    const AttributedString text = readHtml(html);
    EXPECT_EQ(
        text.string(),
        "Head\nSome bold, italic, under, gone and styled text.\u2028Next line\n"
        "\u2022\tone\n\u2022\ttwo\n3.\tthree\n\u2022\tloose\na\tb\nc\t\n  keep   spaces\nline\n"
        "A & B < C \xC3\xA9\n");
    EXPECT_TRUE(text.attributesAt(0).font->bold);
    EXPECT_GT(text.attributesAt(0).font->size, 12);
    // Bold comes from h1, b and th, which is why "c", a header cell, is included.
    EXPECT_EQ(textWhere(text, isBold), "Headboldc");
    EXPECT_EQ(textWhere(text, isItalic), "italic");
    // The sheet's p rule colours every paragraph's text.
    EXPECT_EQ(
        textWhere(text, isRed),
        "Some bold, italic, under, gone and styled text.\u2028Next linelooseA & B < C \xC3\xA9");
    const TextAttributes& styled = text.attributesAt(text.string().find("styled"));
    EXPECT_EQ(styled.font->family, "Courier New");
    EXPECT_EQ(styled.font->size, 18);
    EXPECT_EQ(text.attributesAt(text.string().find("Some")).paragraphStyle->alignment,
              TextAlignment::center);
}

TEST(HtmlReader, CharsetFromMetaOrDetection) {
    // The charset is found in a meta charset attribute, in an http-equiv content value, by
    // detection when nothing is declared, or from the second argument, a charset named by the
    // container.
    EXPECT_EQ(readHtml("<meta charset=\"windows-1252\"><p>caf\xE9 \x80</p>").string(),
              "caf\xC3\xA9 \xE2\x82\xAC\n");
    EXPECT_EQ(
        readHtml("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-5\">"
                 "<p>\xB0</p>")
            .string(),
        "\xD0\x90\n");
    EXPECT_EQ(readHtml("<p>caf\xE9</p>").string(), "caf\xC3\xA9\n"); // no declaration: detected
    EXPECT_EQ(readHtml("<p>\xA4</p>", "iso-8859-15").string(),
              "\xE2\x82\xAC\n"); // container's name
}

TEST(HtmlReader, UndeclaredShortWesternTextIsWindows1252) {
    // The same Windows-1252 lines as the plain-text test, now undeclared inside a paragraph, must
    // decode the same way.
    for (const char* line : shortWesternLines) {
        const std::string html = "<p>" + encodeAs(line, "WINDOWS-1252") + "</p>";
        EXPECT_EQ(readHtml(html).string(), std::string(line) + "\n") << line;
    }
}

// 100000 unclosed div and b pairs must still yield the text and its bold, within the nesting cap.
TEST(HtmlReader, DeepNestingIsCappedNotQuadratic) {
    std::string html;
    for (int i = 0; i < 100000; ++i)
        html += "<div><b>";
    html += "deep";
    const AttributedString text = readHtml(html);
    EXPECT_EQ(text.string(), "deep\n");
    EXPECT_TRUE(text.attributesAt(0).font->bold);
    // Empty HTML gives empty text rather than an error, unlike empty RTF.
    EXPECT_EQ(readHtml("").string(), "");
}

// script, style, title and textarea run to their own closing tag in any letter case, and markup
// inside them is not parsed. textarea content is kept as text, script content is dropped, and an
// unclosed script swallows the rest of the page.
TEST(HtmlReader, RawTextRunsToItsClosingTagInAnyCase) {
    // 20000 empty style elements check that raw text costs one pass over the page.
    std::string manyStyles;
    for (int i = 0; i < 20000; ++i)
        manyStyles += "<style></style>";
    struct Case {
        std::string html, text;
    };
    const Case cases[] = {
        {"<p>a</p><SCRIPT>x = '<div><div>';</ScRiPt><p>b</p>", "a\nb\n"},
        {"<title>T</TITLE><style>p{color:red}</sTyle><p>x</p>", "x\n"},
        {"<textarea><div><b>a</b></TEXTAREA><p>b", "<div><b>a</b>\nb\n"},
        {"<p>a<script>never closed <p>b", "a\n"},
        {manyStyles + "<p>x", "x\n"}, // one pass over the page, not one per element
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readHtml(c.html).string(), c.text) << c.html.substr(0, 80);
        // Each page must read the same after limitHtmlNesting caps its nesting at 1.
        EXPECT_EQ(readHtml(limitHtmlNesting(c.html, 1)).string(), c.text) << c.html.substr(0, 80);
    }
}

TEST(HtmlReader, StyleSheetsCascade) {
    struct Case {
        std::string html;
        // These hold the text expected bold, italic and red, each joined in document order.
        std::string bold, italic, red;
    };
    // With equal specificity the later rule wins: .b's blue follows .a's red, so nothing is red.
    // Swapped, A is red. P.Note matches class=Note but not class=note: the element name ignores
    // case, the class name does not.
    const Case cases[] = {
        // How office suites and online editors export: class rules on spans, type rules.
        {"<style>.c1{font-weight:700}.c2{font-style:italic}h1{color:#f00}</style>"
         "<h1>Title</h1><p><span class=\"c1\">B</span> <span class=\"c2\">I</span></p>",
         "TitleB", "I", "Title"},
        // Specificity: id over class over type, whatever the order.
        {"<style>#x{color:red} p.k{color:blue} p{color:green}</style><p class=k id=x>A</p>", "", "",
         "A"},
        {"<style>.k span{color:red} span{color:blue}</style><p class=k><span>A</span></p>", "", "",
         "A"},
        // Equal specificity: the later rule.
        {"<style>.a{color:red}.b{color:blue}</style><p class=\"a b\">A</p>", "", "", ""},
        {"<style>.b{color:blue}.a{color:red}</style><p class=\"a b\">A</p>", "", "", "A"},
        // style="" over the sheet; the sheet's !important over style="".
        {"<style>p{color:red}</style><p style=\"color:blue\">A</p><p>B</p>", "", "", "B"},
        {"<style>p{color:red !important}</style><p style=\"color:blue\">A</p>", "", "", "A"},
        // Descendant and child combinators, grouped and compound selectors.
        {"<style>div span{font-weight:bold} div>em{color:red}</style>"
         "<div><p><span>d</span><em>x</em></p><em>c</em></div>",
         "d", "xc", "c"},
        {"<style>h2, p.note, #z{font-style:italic}</style>"
         "<h2>H</h2><p class=\"x note\">N</p><p class=x>P</p><div id=z>Z</div>",
         "H", "HNZ", ""},
        {"<style>P.Note{color:red}</style><p class=Note>A</p><p class=note>B</p>", "", "", "A"},
        // Inherited, then overridden below; a browser's bold undone by the sheet.
        {"<style>body{font-weight:bold}.n{font-weight:normal}strong{font-weight:400}</style>"
         "<p>A<span class=n>b</span><strong>c</strong></p>",
         "A", "", ""},
        // Selectors for states, attributes, siblings or other boxes style nothing here.
        {"<style>a:hover,p[lang],p+p,p::first-line,p:not(.x){color:red}</style>"
         "<p lang=it>A</p><p>B</p>",
         "", "", ""},
        // Comments, old HTML comment wrappers, @import (never fetched) and @media.
        {"<style><!-- /* p{color:red} */ @import url(x.css); @media print{p{color:red}}"
         " @media screen, print{.s{color:red}} @media (max-width:600px){.w{color:red}} --></style>"
         "<p>P</p><p class=s>S</p><p class=w>W</p>",
         "", "", "S"},
        {"<style media=\"print\">p{color:red}</style><p>A</p>", "", "", ""},
        // Sheets that never close, or hold nonsense, style what they can.
        {"<style>;;; p{color:;;} .a{color:red} .b{color:</style><p class=a>A</p><p class=b>B</p>",
         "", "", "A"},
    };
    // All three attributes are checked in every case, so a rule reaching text it should not is
    // caught too.
    for (const Case& c : cases) {
        const AttributedString text = readHtml(c.html);
        EXPECT_EQ(textWhere(text, isBold), c.bold) << c.html;
        EXPECT_EQ(textWhere(text, isItalic), c.italic) << c.html;
        EXPECT_EQ(textWhere(text, isRed), c.red) << c.html;
    }
}

TEST(HtmlReader, StyleSheetPropertiesReachRunsAndParagraphs) {
    // The body's font shorthand gives italic bold 10 pt in 'Open Sans'. .big is 1.5em of 10, so 15
    // pt in Georgia, and its normal style undoes the inherited italic. .ind gives 72 pt of indent
    // and 72 - 18 = 54 for the first line. The blockquote margin shorthand's fourth value, 20 pt,
    // is the left margin, and its right padding gives a 12 pt tail. h1's #cc0000 is 204/255 = 0.8
    // red.
    const AttributedString text = readHtml(
        "<style>body{padding:72pt;font:italic bold 10pt/14pt 'Open Sans',sans-serif}"
        ".big{font-size:1.5em;font-family:\"Georgia\",serif;font-style:normal}"
        ".u{text-decoration:underline}.c{text-align:center}h1{color:#cc0000}"
        ".ind{margin-left:1in;text-indent:-18pt;margin-top:10pt;margin-bottom:4pt}"
        "blockquote{margin:0 0 0 20pt;padding-right:12pt}h2{font-size:1.5em}</style>"
        "<p>plain <span class=big>big</span></p><p class=\"c u\">centre</p>"
        "<p class=ind>indented</p><blockquote><p>quote</p></blockquote><h1>red</h1><h2>sub</h2>");
    const TextAttributes& plain = text.attributesAt(0);
    EXPECT_EQ(plain.font->family, "Open Sans");
    EXPECT_EQ(plain.font->size, 10);
    EXPECT_TRUE(plain.font->bold && plain.font->italic);
    // The body's 72 pt padding must not reach the paragraph's indents.
    EXPECT_DOUBLE_EQ(plain.paragraphStyle->headIndent, 0); // the page's margins are not kept
    const TextAttributes& big = text.attributesAt(text.string().find("big"));
    EXPECT_EQ(big.font->family, "Georgia");
    EXPECT_EQ(big.font->size, 15);
    EXPECT_FALSE(big.font->italic);
    const TextAttributes& centre = text.attributesAt(text.string().find("centre"));
    EXPECT_EQ(centre.underline, LineStyle::single);
    EXPECT_EQ(centre.paragraphStyle->alignment, TextAlignment::center);
    const ParagraphStyle& indented =
        *text.attributesAt(text.string().find("indented")).paragraphStyle;
    EXPECT_DOUBLE_EQ(indented.headIndent, 72);
    EXPECT_DOUBLE_EQ(indented.firstLineHeadIndent, 54);
    EXPECT_DOUBLE_EQ(indented.paragraphSpacingBefore, 10);
    EXPECT_DOUBLE_EQ(indented.paragraphSpacing, 4);
    const ParagraphStyle& quote = *text.attributesAt(text.string().find("quote")).paragraphStyle;
    EXPECT_DOUBLE_EQ(quote.headIndent, 20);
    EXPECT_DOUBLE_EQ(quote.tailIndent, 12);
    EXPECT_EQ(text.attributesAt(text.string().find("red")).foreground, Color::rgba(0.8, 0, 0));
    // em is the parent's size, not the heading's own default.
    EXPECT_EQ(text.attributesAt(text.string().find("sub")).font->size, 15);
}

TEST(HtmlReader, HostileStyleSheetsEndTheirWorkNotTheText) {
    // Pages whose sheets would take minutes to match or apply in full: the sheet stops applying
    // after a fixed amount of work, counted by what each test reads; the text and its style=""
    // attributes are all there.
    const auto repeat = [](std::string_view s, int n) {
        // This returns s repeated n times; n of 0 gives an empty string.
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // Each x carries its own red style="". The sheet rules set blue without !important, so every x
    // must stay red whether or not the sheet is applied.
    const std::string redX = "<i style=\"color:red\">x</i>";
    // There are 3000 selectors, each 30 descendant steps deep, all grouped with the plain "div p"
    // into one blue rule.
    std::string descendants = "<style>";
    for (int i = 0; i < 3000; ++i)
        descendants += repeat("div ", 30) + "p.c" + std::to_string(i) + ", div p{color:blue}";
    struct Case {
        std::string html;
        // This is both the expected count of x characters and the expected length of the red text.
        size_t redX; // every "x" of the page, red as its style="" says
    };
    // The cases are 400 nested divs, a class listed 50000 times, 50000 empty comments, 20000
    // declarations in one rule, and a 100000-character value.
    const Case cases[] = {
        // Thousands of long descendant selectors against a deep page.
        {descendants + "</style>" + repeat("<div>", 400) + repeat(redX, 1000), 1000},
        // One class named fifty thousand times, and the class the rule also needs last.
        {"<style>.a.z{color:blue}</style><p class=\"" + repeat("a ", 50000) + "z\">" + redX, 1},
        // Every element tested for :first-child behind a long run of comments.
        {"<style>:first-child{color:blue}</style><div>" + repeat("<!---->", 50000) +
             repeat(redX, 50000),
         50000},
        // A rule with twenty thousand declarations for every element, and one with a long one.
        {"<style>*{" + repeat("color:blue;", 20000) + "}</style>" + repeat(redX, 20000), 20000},
        {"<style>*{color:" + std::string(100000, 'b') + "}</style>" + repeat(redX, 20000), 20000},
    };
    for (const Case& c : cases) {
        const AttributedString text = readHtml(c.html);
        // Counting x first shows that the text is all there. The textWhere check then shows that
        // every style="" still applies.
        EXPECT_EQ(std::count(text.string().begin(), text.string().end(), 'x'), c.redX);
        EXPECT_EQ(textWhere(text, isRed), std::string(c.redX, 'x'));
    }
}

TEST(HtmlReader, ListMarkersFromTypeStartAndListStyle) {
    struct Case {
        std::string html;
        std::string text;
    };
    // start=2147483647 counts on to 2147483648, past the largest int. A negative start prints in
    // decimal even under type=i. Starts outside an int's range fall back to 1, and an out-of-range
    // value on an li is ignored, so counting goes on to -2. type on an li changes only that item.
    // type=a on ul and type=square on ol are ignored. A hidden li with display:list-item is shown
    // and counted, so it is 2. The ::before content escape 0025cf gives the bullet in the expected
    // text.
    const Case cases[] = {
        {"<ol type=a><li>x<li>y</ol>", "a.\tx\nb.\ty\n"},
        {"<ol type=A start=3><li>x</ol>", "C.\tx\n"},
        {"<ol type=i start=4><li>x<li>y</ol>", "iv.\tx\nv.\ty\n"},
        {"<ol type=I><li>x</ol>", "I.\tx\n"},
        {"<ol type=1><li value=7>x<li>y</ol>", "7.\tx\n8.\ty\n"},
        {"<ol start=x><li>x</ol>", "1.\tx\n"},
        // Numbers as browsers take them: an int's range, counted on past its end.
        {"<ol start=2147483647><li>x<li>y</ol>", "2147483647.\tx\n2147483648.\ty\n"},
        {"<ol start=-3 type=i><li>x<li value=-99999999999999999999>y</ol>", "-3.\tx\n-2.\ty\n"},
        {"<ol start=2147483648><li>x</ol><ol start=-99999999999999999999><li>y</ol>",
         "1.\tx\n1.\ty\n"},
        {"<ol><li type=a>x<li>y</ol>", "a.\tx\n2.\ty\n"},
        {"<ul type=square><li>x</ul><ul type=CIRCLE><li>y</ul>", "\u25AA\tx\n\u25E6\ty\n"},
        {"<ul type=a><li>x</ul><ol type=square><li>y<li type=circle>z</ol>",
         "\u2022\tx\n1.\ty\n\u25E6\tz\n"},
        // Nested bullets change as they do in a browser; numbers nest under their item.
        {"<ul><li>a<ul><li>b<ul><li>c</ul></ul></ul>", "\u2022\ta\n\u25E6\tb\n\u25AA\tc\n"},
        {"<ol><li>a<ol type=a><li>b</ol><li>c</ol>", "1.\ta\na.\tb\n2.\tc\n"},
        {"<ol>\n <li>\n  <p>a</p>\n </li>\n <li> <b> b</b></li>\n</ol>", "1.\ta\n2.\tb\n"},
        // CSS over the attributes; an item without a marker still counts.
        {"<style>ol{list-style-type:upper-roman} li.n{list-style:none}</style>"
         "<ol type=a><li>a<li class=n>b<li>c</ol>",
         "I.\ta\nb\nIII.\tc\n"},
        {"<style>ul{list-style:square inside}</style><ul><li>a</ul>", "\u25AA\ta\n"},
        {"<ol style=\"list-style-type:lower-alpha\"><li>a</ol>", "a.\ta\n"},
        // Items not shown take no marker and no number.
        {"<style>.x{display:none}</style><ol><li class=x>a<li hidden>b<li>c"
         "<li hidden style=\"display:list-item\">d<li style=\"display:none\"><ul><li>e</ul></ol>",
         "1.\tc\n2.\td\n"},
        // Online editors draw their markers as ::before content with counters.
        {"<style>ol.l{list-style-type:none}.l>li:before{content:\"\" counter(c,lower-roman) \". \"}"
         "ul.m{list-style-type:none}.m>li::before{content:\"\\0025cf   \"}</style>"
         "<ol class=l><li>a<li>b</ol><ul class=m><li>c</ul>",
         "i.\ta\nii.\tb\n\u25CF\tc\n"},
        // A ::before box that is empty, or none at all, leaves the list's own marker.
        {"<style>li::before{content:\"\"}li.n::before{content:none}</style>"
         "<ul><li>a</ul><ol><li class=n>b</ol>",
         "\u2022\ta\n1.\tb\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readHtml(c.html).string(), c.text) << c.html;

    // Laid out as the DOCX reader lays its lists out: the marker hangs before a tab stop at
    // the list's indent.
    const AttributedString nested = readHtml("<ol><li>a<ol><li>b</ol></ol>"
                                             "<style>ol.g{padding:0}.g li{margin-left:36pt}</style>"
                                             "<ol class=g><li>c</ol>");
    // Each nesting level adds 36 pt, so the inner item hangs its marker 18 pt before 72, with a
    // tab stop at 72.
    const ParagraphStyle& inner = *nested.attributesAt(nested.string().find("b")).paragraphStyle;
    EXPECT_DOUBLE_EQ(inner.headIndent, 72);
    EXPECT_DOUBLE_EQ(inner.firstLineHeadIndent, 54);
    ASSERT_EQ(inner.tabStops.size(), 1u);
    EXPECT_DOUBLE_EQ(inner.tabStops[0].location, 72);
    // Here the list's padding is 0 and the item's 36 pt margin gives the same first-level indent.
    EXPECT_DOUBLE_EQ(nested.attributesAt(nested.string().find("c")).paragraphStyle->headIndent, 36);
}

TEST(HtmlReader, RemIsThePagesSizeEmTheParents) {
    struct Case {
        std::string html;
        double size, indent; // of the "x"
    };
    // With a 12 pt root, 0.5rem is 6 at both levels, while nested 0.5em halves twice to 3. 62.5%
    // of 12 is 7.5, so 1.4rem is 10.5. The root's 2rem refers to the initial 12, making the root
    // 24. The paragraph's 0.5rem is then 12 and its 2rem margin is 48.
    const Case cases[] = {
        {"<style>ul{font-size:0.5rem}</style><ul><li>a<ul><li>x</ul></ul>", 6, 72},
        {"<style>ul{font-size:0.5em}</style><ul><li>a<ul><li>x</ul></ul>", 3, 72},
        {"<style>html{font-size:62.5%}p{font-size:1.6rem}span{font-size:1.4rem}</style>"
         "<p>a<span>x</span>",
         10.5, 0},
        {"<style>html{font-size:2rem}</style><p style=\"font-size:0.5rem;margin-left:2rem\">x", 12,
         48},
    };
    for (const Case& c : cases) {
        const AttributedString text = readHtml(c.html);
        // The "x" is the last item in the first two cases, so its head indent shows two list
        // levels, 72 pt.
        const TextAttributes& x = text.attributesAt(text.string().find('x'));
        ASSERT_TRUE(x.font.has_value()) << c.html;
        EXPECT_DOUBLE_EQ(x.font->size, c.size) << c.html;
        EXPECT_DOUBLE_EQ(x.paragraphStyle->headIndent, c.indent) << c.html;
    }
}

TEST(HtmlReader, UnusableSizesAndColoursAreLeftOut) {
    std::string nested;
    for (int i = 0; i < 200; ++i)
        nested += "<span style=\"font-size:1000em\">";
    struct Case {
        std::string html;
        double size; // of the first character
        bool coloured;
    };
    // Two hundred spans at 1000em each stop growing at 1638. NaN, infinite, negative and zero
    // sizes are all ignored, leaving a size of 0. A NaN colour channel drops the colour. Channels
    // out of range are kept but clamped: 1e999 to 1, -5 to 0, and 50% to 0.5.
    const Case cases[] = {
        {nested + "x", 1638, false}, // sizes in em grow no further than word processors go
        {"<p style=\"font:1000em serif\"><span style=\"font-size:1000%\">x", 1638, false},
        {"<b style=\"font-size:nanpt\">x", 0, false},
        {"<b style=\"font-size:infpt;font-size:-3pt;font-size:0\">x", 0, false},
        {"<b style=\"color:rgb(nan,0,0)\">x", 0, false},
        {"<b style=\"color:rgb(1e999,-5,50%)\">x", 0, true},
    };
    for (const Case& c : cases) {
        const AttributedString text = readHtml(c.html);
        const TextAttributes& a = text.attributesAt(0);
        ASSERT_TRUE(a.font.has_value()) << c.html;
        EXPECT_EQ(a.font->size, c.size) << c.html;
        EXPECT_EQ(a.foreground.has_value(), c.coloured) << c.html;
        if (a.foreground) { // out of range: clamped
            EXPECT_EQ(a.foreground->red, 1);
            EXPECT_EQ(a.foreground->green, 0);
            EXPECT_NEAR(a.foreground->blue, 0.5, 1e-9);
        }
    }
    // A marker drawn with a long string is cut short, whole characters kept.
    const std::string page = "<style>li::before{content:\"" + std::string(255, 'x') +
                             "\u00E9\u00E9\"}</style><ul><li>a</ul>";
    // The content is 255 x followed by two two-byte characters. The marker keeps the x and only
    // the first of the two, never half of one.
    const std::string marker = readHtml(page).string();
    EXPECT_EQ(marker.substr(0, marker.find('\t')), std::string(255, 'x') + "\u00E9");
}

TEST(HtmlStyleSheets, LinksResolveAgainstThePageAddress) {
    struct Case {
        const char* base;
        const char* href;
        const char* url;
    };
    // Resolution drops the page's file name, query and the link's fragment, trims spaces around
    // the link, and keeps the link's own query. Extra .. steps stop at the root, and a link
    // starting with // takes the base's scheme. Absolute links are kept, file bases work like web
    // ones, and an empty base returns the link unchanged.
    const Case cases[] = {
        {"https://e.example/a/b/page.html?q=1", "s.css", "https://e.example/a/b/s.css"},
        {"https://e.example/a/b/page.html", "../c/s.css#top", "https://e.example/a/c/s.css"},
        {"https://e.example/a/b/", " ./s.css?v=2 ", "https://e.example/a/b/s.css?v=2"},
        {"https://e.example", "s.css", "https://e.example/s.css"},
        {"https://e.example/a/p.html", "/root.css", "https://e.example/root.css"},
        {"https://e.example/a/p.html", "../../../s.css", "https://e.example/s.css"},
        {"https://e.example/a/p.html", "//cdn.example/s.css", "https://cdn.example/s.css"},
        {"https://e.example/a/p.html", "http://o.example/s.css", "http://o.example/s.css"},
        {"file:///home/me/page.html", "style.css", "file:///home/me/style.css"},
        {"", "s.css", "s.css"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveUrl(c.base, c.href), c.url) << c.base << " + " << c.href;
}

// ---- web archives -------------------------------------------------------------------------

namespace {

// A property list in binary form; frees the list.
std::string binaryPlist(plist_t root) {
    // plist_to_bin allocates the buffer, which free releases. root is freed too, so callers must
    // not use it after this call.
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    const std::string bytes(bin, length);
    free(bin);
    plist_free(root);
    return bytes;
}

// url, type and data become a resource's URL, MIME type and data entries.
struct Subresource {
    std::string url, type, data;
};

// A binary web archive of a page and its subresources.
std::string webArchive(const std::string& pageUrl, const std::string& html,
                       const std::vector<Subresource>& subresources) {
    // Each resource is a dictionary holding its URL, MIME type and raw data.
    const auto resource = [](const Subresource& r) {
        plist_t item = plist_new_dict();
        plist_dict_set_item(item, "WebResourceURL", plist_new_string(r.url.c_str()));
        plist_dict_set_item(item, "WebResourceMIMEType", plist_new_string(r.type.c_str()));
        plist_dict_set_item(item, "WebResourceData", plist_new_data(r.data.data(), r.data.size()));
        return item;
    };
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "WebMainResource", resource({pageUrl, "text/html", html}));
    // Subresources are appended in the order given, which the sheet-order test below depends on.
    plist_t array = plist_new_array();
    for (const Subresource& r : subresources)
        plist_array_append_item(array, resource(r));
    plist_dict_set_item(root, "WebSubresources", array);
    return binaryPlist(root);
}

} // namespace

// This archive is built by hand so the main resource can carry a text encoding name, and so it has
// no URL.
TEST(WebArchiveReader, MainResourceHtmlWithItsEncoding) {
    const std::string html = "<p>caf\xE9 <b>bold</b></p>";
    plist_t root = plist_new_dict();
    plist_t main = plist_new_dict();
    plist_dict_set_item(main, "WebResourceData", plist_new_data(html.data(), html.size()));
    // The page's single high byte must be decoded through this named encoding.
    plist_dict_set_item(main, "WebResourceTextEncodingName", plist_new_string("ISO-8859-1"));
    plist_dict_set_item(main, "WebResourceMIMEType", plist_new_string("text/html"));
    plist_dict_set_item(root, "WebMainResource", main);
    const std::string archive = binaryPlist(root);

    const AttributedString text = readWebArchive(archive);
    EXPECT_EQ(text.string(), "caf\xC3\xA9 bold\n");
    EXPECT_EQ(textWhere(text, isBold), "bold");
    // A binary property-list header followed by garbage, and empty input, are both refused.
    EXPECT_THROW(readWebArchive("bplist00garbage"), DocumentError);
    EXPECT_THROW(readWebArchive(""), DocumentError);
}

TEST(WebArchiveReader, StyleSheetSubresourcesApplyWhereThePageLinksThem) {
    // The first link resolves, past its ./, ../ and fragment, to the site.css subresource. The
    // second is absent from the archive and is not fetched. The alternate sheet must not apply, so
    // C stays uncoloured.
    const std::string html =
        "<link rel=stylesheet href=\"./css/../css/site.css#x\">"
        "<link rel=stylesheet href=\"https://elsewhere.example/never-fetched.css\">"
        "<link rel=\"alternate stylesheet\" href=\"/alt.css\">"
        "<style>.b{color:red}</style><p class=a>A</p><p class=b>B</p><p class=c>C</p>";
    // The page is linked against a URL with a query, which resolution drops. logo.png holds
    // CSS-like text but is an image, and its red must not reach any paragraph.
    const std::string archive = webArchive(
        "https://example.com/docs/page.html?v=1", html,
        {{"https://example.com/docs/css/site.css", "text/css",
          ".a{font-weight:bold}.b{color:blue}"},
         // Brought in by an @import: no <link> names it.
         {"https://example.com/base.css", "text/css", "p{font-style:italic}.a{font-weight:normal}"},
         {"https://example.com/alt.css", "text/css", ".c{color:red}"},
         {"https://example.com/logo.png", "image/png", "p{color:red}"}});

    const AttributedString text = readWebArchive(archive);
    EXPECT_EQ(text.string(), "A\nB\nC\n");
    EXPECT_EQ(textWhere(text, isBold), "A");
    // base.css is applied though no link names it, so all three paragraphs are italic. Its .a
    // normal weight still leaves A bold from site.css.
    EXPECT_EQ(textWhere(text, isItalic), "ABC");
    // The inline .b red comes after the linked site.css's blue and wins, so only B is red.
    EXPECT_EQ(textWhere(text, isRed), "B");
}

TEST(WebArchiveReader, ManyStyleSheetsApplyInTheOrderThePageLinksThem) {
    // Thousands of sheets, linked in the reverse of the archive's order, one address twice:
    // each <link> takes the first sheet at its address not yet taken, and the last one linked
    // wins. Finding them must not cost the square of their number.
    const int count = 20000;
    std::vector<Subresource> sheets;
    std::string html;
    for (int i = 0; i < count; ++i) {
        sheets.push_back({"https://e.example/s" + std::to_string(i) + ".css", "text/css",
                          i == 0 ? "p{color:red}" : "p{color:blue}"});
        // Sheet i is linked at position count - 1 - i, so the red s0 is linked last and wins over
        // 19999 blue sheets.
        html += "<link rel=stylesheet href=s" + std::to_string(count - 1 - i) + ".css>";
    }
    sheets.push_back({"https://e.example/twice.css", "text/css", ".t{font-weight:bold}"});
    sheets.push_back({"https://e.example/twice.css", "text/css", ".t{font-weight:normal}"});
    // The two links to twice.css take its two sheets in archive order: bold, then normal. The
    // normal one is linked last, so t ends up not bold.
    html += "<link rel=stylesheet href=twice.css><link rel=stylesheet href=twice.css>"
            "<p>x</p><p class=t>t</p>";
    const AttributedString text =
        readWebArchive(webArchive("https://e.example/p.html", html, sheets));
    EXPECT_EQ(text.string(), "x\nt\n");
    // x and t are both red because s0's p rule is the last linked.
    EXPECT_EQ(textWhere(text, isRed), "xt");
    EXPECT_EQ(textWhere(text, isBold), "");
}
