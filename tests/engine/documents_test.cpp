/*
 * Tests loadDocument, which reads a file into an AttributedString according to its extension, and
 * documentData, which writes one back out in an output format. Each fixture test gets a fresh,
 * randomly named folder under the system temporary directory and fills it through write. Every
 * call passes the same DocumentOptions, so font expectations can name the serif family at size 15.
 * Failures are checked by the ConversionError kind that errorOf reports. Rich outputs are read
 * back through loadDocument to check that their text survives a round trip.
 */
#include "engine/conversion_error.h"
#include "engine/documents.h"
#include "support/conversion_errors.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace vrix;
namespace fs = std::filesystem;

namespace {

class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random suffix keeps separate runs from sharing one folder, which TearDown would
        // otherwise remove from under another run.
        dir_ = fs::temp_directory_path() / ("vrix-docs-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Parent folders are created first, so a name such as a file inside a package folder works.
    // The stream is binary, so CRLF endings and high bytes reach the file unchanged.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The expectations below rely on the serif family and the size 15 set here.
    static DocumentOptions options() {
        DocumentOptions o;
        o.font = FontChoice::serif;
        o.fontSize = 15;
        return o;
    }

    fs::path dir_;
};

} // namespace

// Every plain-text extension, in any letter case, gives one run carrying the document font, black
// text and line spacing 2. The bytes come back as the expected UTF-8 string, CRLF endings are
// kept, and a leading # stays literal text.
TEST_F(DocumentsTest, PlainTextIsOneRunInTheDocumentFont) {
    for (const char* name : {"notes.txt", "script.log", "Readme.TXT"}) {
        const AttributedString text =
            loadDocument(write(name, "# not a heading\r\ncaf\xE9 \x80\r\n"), options());
        EXPECT_EQ(text.string(), "# not a heading\r\ncaf\xC3\xA9 \xE2\x82\xAC\r\n") << name;
        ASSERT_EQ(text.runs().size(), 1u);
        const TextAttributes& a = text.runs()[0].attributes;
        EXPECT_EQ(a.font, (Font{"serif", 15, false, false}));
        EXPECT_EQ(a.foreground, Color::black());
        ASSERT_TRUE(a.paragraphStyle);
        EXPECT_DOUBLE_EQ(a.paragraphStyle->lineSpacing, 2);
    }
    // An empty text file loads as an empty document rather than failing, unlike the empty rich
    // files in UnreadableSourcesFailWithCannotRead.
    EXPECT_TRUE(loadDocument(write("empty.txt", ""), options()).empty());
}

TEST_F(DocumentsTest, ShortWindows1252TextIsNotReadAsAnotherLatinCodePage) {
    // uchardet names these bytes IBM852, which made "Universit\u00d3 di Bologna".
    EXPECT_EQ(loadDocument(write("uni.txt", "Universit\xE0 di Bologna"), options()).string(),
              "Universit\u00e0 di Bologna");
    // The same text in a single-byte encoding and in UTF-8 must load to the same string from
    // Markdown too.
    EXPECT_EQ(loadDocument(write("notes.md", "Citt\xE0 del Vaticano\n"), options()).string(),
              loadDocument(write("utf8.md", "Citt\u00e0 del Vaticano\n"), options()).string());
    // HTML with no charset declaration is read the same way, and its paragraph ends in a newline.
    EXPECT_EQ(loadDocument(write("page.html", "<p>Se\xF1or Mu\xF1oz</p>"), options()).string(),
              "Se\u00f1or Mu\u00f1oz\n");
}

// The extension is matched without regard to case. The heading loses its # marker and is rendered
// bold in the document family, so the first six bytes are the title and its newline.
TEST_F(DocumentsTest, MarkdownRendersWhateverTheExtensionCase) {
    for (const char* name : {"a.md", "b.MD", "c.markdown", "d.mkd"}) {
        const AttributedString text = loadDocument(write(name, "# Title\nplain\n"), options());
        ASSERT_EQ(text.string().substr(0, 6), "Title\n") << name;
        EXPECT_TRUE(text.attributesAt(0).font->bold);
        EXPECT_EQ(text.attributesAt(0).font->family, "serif");
    }
}

// Fonts and colours that RTF or HTML give are kept. Where HTML names no font, the document family
// and size fill in, and bold is applied on top of them.
TEST_F(DocumentsTest, RichDocumentsKeepTheirFontsAndGetTheDocumentFontOnlyWhereMissing) {
    const AttributedString rtf = loadDocument(
        write("a.rtf", R"({\rtf1{\fonttbl{\f0 Courier New;}}{\colortbl;\red0\green128\blue0;})"
                       R"(\f0\fs20 mono {\cf1 green}})"),
        options());
    // RTF \fs counts half-points, so \fs20 gives size 10.
    EXPECT_EQ(rtf.attributesAt(0).font, (Font{"Courier New", 10, false, false}));
    EXPECT_EQ(rtf.attributesAt(rtf.string().find("green")).foreground,
              Color::rgba(0, 128 / 255.0, 0));

    const AttributedString html = loadDocument(
        write("b.html", "<p>plain <b>bold</b> <span style=\"font-family:Arial\">arial</span> "
                        "<span style=\"color:red\">red</span></p>"),
        options());
    EXPECT_EQ(html.attributesAt(0).font, (Font{"serif", 15, false, false}));
    EXPECT_EQ(html.attributesAt(html.string().find("bold")).font, (Font{"serif", 15, true, false}));
    EXPECT_EQ(html.attributesAt(html.string().find("arial")).font,
              (Font{"Arial", 15, false, false}));
    EXPECT_EQ(html.attributesAt(html.string().find("red")).foreground, Color::rgba(1, 0, 0));
    EXPECT_FALSE(html.attributesAt(0).foreground); // colours are never added
}

// Covers an .rtfd package, whose text sits in TXT.rtf inside the folder, and a .doc fixture. It
// also covers .docx and .htm files that documentData writes and loadDocument reads back.
TEST_F(DocumentsTest, EveryRichKindReads) {
    write("pack.rtfd/TXT.rtf", R"({\rtf1 in a package})");
    EXPECT_EQ(loadDocument(dir_ / "pack.rtfd", options()).string(), "in a package");

    const AttributedString doc =
        loadDocument(fs::path(VRIX_FIXTURES_DIR) / "documents/emphasis.doc", options());
    EXPECT_EQ(doc.string(), "Plain bold italic red caf\xC3\xA9\nsecond line\n");
    EXPECT_TRUE(doc.attributesAt(doc.string().find("bold")).font->bold);
    EXPECT_TRUE(doc.attributesAt(doc.string().find("italic")).font->italic);
    EXPECT_EQ(doc.attributesAt(doc.string().find("red")).foreground, Color::rgba(1, 0, 0));
    EXPECT_EQ(doc.attributesAt(0).paragraphStyle->alignment, TextAlignment::center);

    // The round trips compare only the text; attributes are not checked.
    const std::string docx = documentData(doc, OutputFormat::docx);
    EXPECT_EQ(loadDocument(write("again.docx", docx), options()).string(), doc.string());
    const std::string html = documentData(doc, OutputFormat::html);
    EXPECT_EQ(loadDocument(write("again.htm", html), options()).string(), doc.string());
}

// Each source is missing, empty, truncated or of the wrong kind for its extension, including
// non-text bytes under .txt and .md. Every one must fail as cannotRead instead of producing a
// document.
TEST_F(DocumentsTest, UnreadableSourcesFailWithCannotRead) {
    std::string binary(4096, '\0');
    // Because 7 is odd, i * 7 modulo 256 runs through every byte value, including zero, in each
    // block of 256.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 7);
    // Only the leading signature is right; the 600 bytes of 0xFF after it leave nothing readable.
    std::string doc = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    doc += std::string(600, '\xFF');
    const fs::path cases[] = {
        write("empty.docx", ""),
        write("broken.docx", "PK\x03\x04 truncated"),
        write("broken.odt", "not a zip"),
        write("empty.rtf", ""),
        write("fake.doc", "plain text named .doc"),
        write("truncated.doc", doc),
        write("image.txt", binary),
        write("image.md", binary),
        write("bad.webarchive", "bplist00"),
        dir_ / "missing.rtf",
        dir_ / "missing.txt",
        dir_ / "empty.rtfd", // a package without TXT.rtf
    };
    // The folder is made so that empty.rtfd exists yet lacks TXT.rtf, while missing.rtf and
    // missing.txt are never created.
    fs::create_directories(dir_ / "empty.rtfd");
    for (const fs::path& path : cases) {
        EXPECT_EQ(vrix::testing::errorOf([&] { loadDocument(path, options()); }),
                  ConversionError::Kind::cannotRead)
            << path;
    }
    // readPlainText reports a missing file with the same kind as loadDocument.
    EXPECT_EQ(vrix::testing::errorOf([&] { readPlainText(dir_ / "missing.txt"); }),
              ConversionError::Kind::cannotRead);
}

// An empty document writes as empty text. The other formats are recognised by their leading bytes:
// an RTF group, the PK of a ZIP container for DOCX, and a UTF-8 meta tag for HTML.
TEST(DocumentData, FormatsAndErrors) {
    EXPECT_EQ(documentData(AttributedString(), OutputFormat::txt), "");
    const AttributedString text("caf\xC3\xA9");
    EXPECT_EQ(documentData(text, OutputFormat::txt), "caf\xC3\xA9");
    EXPECT_EQ(documentData(text, OutputFormat::rtf).substr(0, 6), "{\\rtf1");
    EXPECT_EQ(documentData(text, OutputFormat::docx).substr(0, 2), "PK");
    EXPECT_NE(documentData(text, OutputFormat::html).find("<meta charset=\"UTF-8\">"),
              std::string::npos);

    // Formats that documentData cannot produce must throw formatUnavailable with the name listed
    // here. A call that returns instead is reported through ADD_FAILURE.
    const std::pair<OutputFormat, std::string> unavailable[] = {
        {OutputFormat::pdfMerged, "PDF unico"},
        {OutputFormat::jpeg, "JPG"},
        {OutputFormat::animatedGIF, "GIF animata"},
        {OutputFormat::pdf, "PDF"},
        {OutputFormat::mp4, "MP4"},
    };
    for (const auto& [format, name] : unavailable) {
        try {
            documentData(text, format);
            ADD_FAILURE() << name;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error, ConversionError::formatUnavailable(name));
        }
    }
}
