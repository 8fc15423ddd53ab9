/*
 * Serialises styled text into a minimal Word package in memory. documentPart walks the paragraphs
 * and their attribute runs, writing paragraph and run properties and collecting the font families
 * used; fontTablePart then lists those families, so it must run after documentPart. writeDocx
 * packs these parts, together with fixed content-type, relationship and styles parts, into a
 * libzip buffer source, closes the archive and reads the finished bytes back from that same
 * source. Every failure along the way throws DocumentError.
 */
#include "platform/documents/document_error.h"
#include "platform/documents/document_writers.h"
#include "platform/documents/paragraphs.h"
#include "platform/documents/xml_text.h"

#include <cmath>
#include <memory>
#include <vector>
#include <zip.h>

namespace vrix {

namespace {

// Declares the content type of each part that writeDocx adds; a part added under another name
// would lack its declaration.
constexpr const char* contentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/><Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/><Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/></Types>)";

constexpr const char* packageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";

// Links the styles and font-table parts to the document part; the targets resolve relative to
// word/.
constexpr const char* documentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" Target="fontTable.xml"/></Relationships>)";

constexpr const char* wordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Paragraphs carry no spacing of their own unless the text says so.
std::string stylesPart() {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w=")") +
           wordNamespace +
           R"("><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="Arial" w:cs="Arial"/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style></w:styles>)";
}

// Rounds points to twentieths of a point: 36 pt gives 720, 0.03 pt gives 1.
long twips(double points) {
    return std::lround(points * 20);
}

std::string runProperties(const TextAttributes& a) {
    std::string r = "<w:rPr>";
    // Bold and italic belong to the font, so a run without a font carries neither; the Cs elements
    // repeat each setting for complex-script text.
    if (a.font) {
        std::string family;
        // The family is escaped once and reused in all four script slots.
        appendXmlEscaped(family, writtenFamily(a.font->family));
        r += "<w:rFonts w:ascii=\"" + family + "\" w:hAnsi=\"" + family + "\" w:eastAsia=\"" +
             family + "\" w:cs=\"" + family + "\"/>";
        if (a.font->bold)
            r += "<w:b/><w:bCs/>";
        if (a.font->italic)
            r += "<w:i/><w:iCs/>";
    }
    // Every strikethrough other than doubled, thick included, is written as single.
    if (a.strikethrough == LineStyle::doubled)
        r += "<w:dstrike/>";
    else if (a.strikethrough != LineStyle::none)
        r += "<w:strike/>";
    if (a.foreground) {
        r += "<w:color w:val=\"" +
             hexColorText(a.foreground->red, a.foreground->green, a.foreground->blue, false) +
             "\"/>";
    }
    // Size in half-points, rounded: 11.5 pt gives 23 and 11.3 pt gives lround(22.6) = 23.
    if (a.font && a.font->size > 0) {
        const std::string half = std::to_string(std::lround(a.font->size * 2));
        r += "<w:sz w:val=\"" + half + "\"/><w:szCs w:val=\"" + half + "\"/>";
    }
    switch (a.underline) {
    case LineStyle::none:
        break;
    case LineStyle::single:
        r += "<w:u w:val=\"single\"/>";
        break;
    case LineStyle::thick:
        r += "<w:u w:val=\"thick\"/>";
        break;
    case LineStyle::doubled:
        r += "<w:u w:val=\"double\"/>";
        break;
    }
    return r + "</w:rPr>";
}

// A null style writes no pPr, so the paragraph keeps the document defaults.
std::string paragraphProperties(const ParagraphStyle* s) {
    if (s == nullptr)
        return {};
    // Element order follows the schema: tabs, spacing, ind, jc.
    std::string p = "<w:pPr>";
    if (!s->tabStops.empty()) {
        p += "<w:tabs>";
        for (const TabStop& tab : s->tabStops) {
            // Justified and any other tab alignment are written as left.
            const char* val = tab.alignment == TextAlignment::center  ? "center"
                              : tab.alignment == TextAlignment::right ? "right"
                                                                      : "left";
            p += std::string("<w:tab w:val=\"") + val + "\" w:pos=\"" +
                 std::to_string(twips(tab.location)) + "\"/>";
        }
        p += "</w:tabs>";
    }
    // paragraphSpacing is the space after the paragraph; before and after are always written, 0
    // included.
    p += "<w:spacing w:before=\"" + std::to_string(twips(s->paragraphSpacingBefore)) +
         "\" w:after=\"" + std::to_string(twips(s->paragraphSpacing)) + "\"";
    // 7.2 pt of extra space gives 7.2 + 14.4 = 21.6 pt, written as 432 twips atLeast; with no
    // extra space no line is written and the default single spacing applies.
    if (s->lineSpacing > 0) {
        // Our spacing adds to the font's line; Word's "atLeast" rule is the closest form.
        p += " w:line=\"" + std::to_string(twips(s->lineSpacing + 14.4)) +
             "\" w:lineRule=\"atLeast\"";
    }
    p += "/>";
    const long left = twips(s->headIndent);
    // Word measures the first-line indent from the left indent: headIndent 36 and
    // firstLineHeadIndent 18 give left 720 and first -360, written as hanging="360".
    const long first = twips(s->firstLineHeadIndent) - left;
    p += "<w:ind w:left=\"" + std::to_string(left) + "\" w:right=\"" +
         std::to_string(twips(s->tailIndent)) + "\"";
    if (first >= 0)
        p += " w:firstLine=\"" + std::to_string(first) + "\"";
    else
        p += " w:hanging=\"" + std::to_string(-first) + "\"";
    p += "/>";
    // Any alignment other than center, right and justified is written as left.
    const char* jc = s->alignment == TextAlignment::center      ? "center"
                     : s->alignment == TextAlignment::right     ? "right"
                     : s->alignment == TextAlignment::justified ? "both"
                                                                : "left";
    p += std::string("<w:jc w:val=\"") + jc + "\"/>";
    return p + "</w:pPr>";
}

std::string documentPart(const AttributedString& text, std::vector<std::string>& families) {
    std::string out = std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w=")") +
                      wordNamespace + R"("><w:body>)";
    // Records each written family once, in first-use order; writeDocx seeds the list with Arial,
    // so the default font is always listed first.
    auto noteFamily = [&families](const TextAttributes& a) {
        if (!a.font)
            return;
        const std::string family(writtenFamily(a.font->family));
        for (const auto& known : families) {
            if (known == family)
                return;
        }
        families.push_back(family);
    };
    forEachParagraph(text, [&](const ParagraphSpan& p) {
        out += "<w:p>" + paragraphProperties(p.style);
        // Each attribute run becomes one w:r with its full rPr; splitInline cuts its text at tabs
        // and line breaks into w:t, w:tab and w:br elements in order, and empty pieces write
        // nothing.
        text.enumerateAttributes(p.content, [&](TextRange range, const TextAttributes& a) {
            noteFamily(a);
            out += "<w:r>" + runProperties(a);
            splitInline(
                std::string_view(text.string()).substr(range.location, range.length),
                [&](std::string_view piece) {
                    if (piece.empty())
                        return;
                    // xml:space="preserve" keeps leading and trailing spaces that XML would
                    // otherwise let a reader drop.
                    out += "<w:t xml:space=\"preserve\">";
                    appendXmlEscaped(out, piece);
                    out += "</w:t>";
                },
                [&] { out += "<w:tab/>"; }, [&] { out += "<w:br/>"; });
            out += "</w:r>";
        });
        out += "</w:p>";
    });
    // Word needs the section properties; A4 portrait with 2 cm margins.
    out +=
        R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="709" w:footer="709" w:gutter="0"/></w:sectPr></w:body></w:document>)";
    return out;
}

// One w:font entry per family, carrying only the name.
std::string fontTablePart(const std::vector<std::string>& families) {
    std::string out = std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:fonts xmlns:w=")") +
                      wordNamespace + R"(">)";
    for (const auto& family : families) {
        out += "<w:font w:name=\"";
        appendXmlEscaped(out, family);
        out += "\"/>";
    }
    return out + "</w:fonts>";
}

// Lets unique_ptr drop our reference to the buffer source on every exit path, throws included.
struct ZipFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

} // namespace

std::string writeDocx(const AttributedString& text) {
    // Arial is listed from the start because stylesPart makes it the default font.
    std::vector<std::string> families{"Arial"};
    const std::string document = documentPart(text, families);
    const std::string fonts = fontTablePart(families);
    const std::string styles = stylesPart();

    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source that the archive is written into and later read back from.
    std::unique_ptr<zip_source_t, ZipFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        zip_error_fini(&error);
        throw DocumentError("docx: no buffer");
    }
    // ZIP_TRUNCATE starts an empty archive regardless of what the source holds.
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        throw DocumentError("docx: cannot start package");
    }
    zip_source_keep(buffer.get()); // the archive takes a reference; ours stays for reading back
    const std::pair<const char*, std::string_view> parts[] = {
        {"[Content_Types].xml", contentTypes}, {"_rels/.rels", packageRels},
        {"word/document.xml", document},       {"word/styles.xml", styles},
        {"word/fontTable.xml", fonts},         {"word/_rels/document.xml.rels", documentRels},
    };
    for (const auto& [name, data] : parts) {
        // The part sources refer to the strings without copying them; the strings are locals of
        // this function, so they stay alive until zip_close writes the data.
        zip_source_t* part = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (part == nullptr || zip_file_add(archive, name, part, ZIP_FL_ENC_UTF_8) < 0) {
            // When zip_file_add fails the source is still ours to free; zip_discard then drops the
            // archive and the parts already added.
            if (part != nullptr)
                zip_source_free(part);
            zip_discard(archive);
            throw DocumentError("docx: cannot add part");
        }
    }
    // zip_close writes the package into the buffer and frees the archive only on success; on
    // failure the archive is still open, so it must be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw DocumentError("docx: cannot finish package");
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The source's size after closing is the finished package length; the source must be opened
    // before it can be read.
    if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
        throw DocumentError("docx: cannot read package back");
    }
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    const zip_int64_t got = zip_source_read(buffer.get(), bytes.data(), bytes.size());
    zip_source_close(buffer.get());
    // A short or failed read throws rather than returning a truncated package.
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
        throw DocumentError("docx: cannot read package back");
    }
    return bytes;
}

} // namespace vrix
