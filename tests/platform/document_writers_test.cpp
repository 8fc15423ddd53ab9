/*
 * Round-trips one styled sample through the RTF, DOCX and HTML writers and their readers, and
 * checks the plain text writer's output directly. Each round trip must return the same characters
 * and the same bold, italic and red spans. The format-specific checks cover what each writer must
 * also produce: ASCII-only RTF, a DOCX package of well-formed XML parts, and HTML that declares
 * UTF-8 and escapes markup characters. An empty string must also survive every format.
 */
#include "document_test_support.h"
#include "platform/documents/document_writers.h"
#include "platform/documents/docx_reader.h"
#include "platform/documents/html_reader.h"
#include "platform/documents/rtf_reader.h"
#include "platform/documents/zip_archive.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace vrix;
using namespace vrix::testing;

namespace {

AttributedString sample() {
    AttributedString text;
    ParagraphStyle centered;
    centered.alignment = TextAlignment::center;
    centered.headIndent = 36;
    centered.firstLineHeadIndent = 18;
    centered.paragraphSpacing = 6;
    auto attrs = [&](bool bold, bool italic, std::optional<Color> color) {
        TextAttributes a;
        a.font = Font{"serif", 14, bold, italic};
        a.foreground = color;
        a.paragraphStyle = centered;
        return a;
    };
    text.append("Plain <&> ", attrs(false, false, Color::black()));
    text.append("bold", attrs(true, false, Color::black()));
    text.append(" then ", attrs(false, false, Color::black()));
    text.append("italic", attrs(false, true, Color::black()));
    text.append(" and ", attrs(false, false, Color::black()));
    text.append("red", attrs(false, false, Color::rgba(1, 0, 0)));
    text.append("\n", attrs(false, false, Color::black()));
    text.append("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 {x}\\y\ttab\u2028line\n",
                attrs(false, false, Color::black()));
    return text;
}

// textWhere joins every matching run, so an equal result shows that the emphasis survived and that
// it did not spread into neighbouring runs.
void expectSameTextAndEmphasis(const AttributedString& back, const AttributedString& original) {
    EXPECT_EQ(back.string(), original.string());
    EXPECT_EQ(textWhere(back, isBold), "bold");
    EXPECT_EQ(textWhere(back, isItalic), "italic");
    EXPECT_EQ(textWhere(back, isRed), "red");
}

} // namespace

TEST(DocumentWriters, RtfRoundTrip) {
    const AttributedString original = sample();
    const std::string rtf = writeRtf(original);
    // Any byte of 0x80 or above fails, so the sample's non-ASCII characters must leave as escapes
    // and still read back equal.
    for (unsigned char c : rtf) {
        ASSERT_LT(c, 0x80) << "RTF output stays ASCII";
    }
    const AttributedString back = readRtf(rtf);
    expectSameTextAndEmphasis(back, original);
    const TextAttributes& first = back.attributesAt(0);
    // The sample asked for the serif family, and it comes back as Times New Roman.
    EXPECT_EQ(first.font->family, "Times New Roman");
    EXPECT_EQ(first.font->size, 14);
    EXPECT_EQ(first.paragraphStyle->alignment, TextAlignment::center);
    EXPECT_DOUBLE_EQ(first.paragraphStyle->headIndent, 36);
    EXPECT_DOUBLE_EQ(first.paragraphStyle->firstLineHeadIndent, 18);
}

TEST(DocumentWriters, DocxRoundTripAndPackageParts) {
    const AttributedString original = sample();
    const std::string docx = writeDocx(original);
    ZipArchive archive(docx);
    // Each package part must exist and must parse as XML on its own.
    for (const char* part :
         {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
          "word/fontTable.xml", "word/_rels/document.xml.rels"}) {
        auto xml = archive.read(part);
        ASSERT_TRUE(xml) << part;
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(xml->c_str())) << part << " is well-formed";
    }
    const AttributedString back = readDocx(docx);
    expectSameTextAndEmphasis(back, original);
    const TextAttributes& first = back.attributesAt(0);
    EXPECT_EQ(first.font->family, "Times New Roman");
    EXPECT_EQ(first.font->size, 14);
    EXPECT_EQ(first.paragraphStyle->alignment, TextAlignment::center);
    EXPECT_DOUBLE_EQ(first.paragraphStyle->firstLineHeadIndent, 18);
}

TEST(DocumentWriters, HtmlRoundTripDeclaresUtf8AndEscapes) {
    const AttributedString original = sample();
    const std::string html = writeHtml(original);
    EXPECT_NE(html.find("<meta charset=\"UTF-8\">"), std::string::npos);
    EXPECT_NE(html.find("Plain &lt;&amp;&gt;"), std::string::npos);
    // No raw markup characters from the text may reach the page.
    EXPECT_EQ(html.find("<&>"), std::string::npos);
    const AttributedString back = readHtml(html);
    expectSameTextAndEmphasis(back, original);
    EXPECT_EQ(back.attributesAt(0).paragraphStyle->alignment, TextAlignment::center);
}

TEST(DocumentWriters, TextIsPlainUtf8) {
    EXPECT_EQ(writeText(AttributedString()), "");
    EXPECT_EQ(writeText(sample()), "Plain <&> bold then italic and red\n"
                                   "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 {x}\\y\ttab\nline\n");
}

TEST(DocumentWriters, EmptyTextGivesValidDocuments) {
    const AttributedString empty;
    EXPECT_EQ(readRtf(writeRtf(empty)).string(), "");
    EXPECT_EQ(readDocx(writeDocx(empty)).string(), "");
    EXPECT_EQ(readHtml(writeHtml(empty)).string(), "");
}
