/*
 * Writes styled text as a standalone UTF-8 HTML page. Each paragraph from forEachParagraph becomes
 * a <p> styled by paragraphStyle, and each run of like attributes within it becomes a <span>
 * styled by runStyle, with text and style values escaped.
 */
#include "platform/documents/document_writers.h"
#include "platform/documents/paragraphs.h"
#include "platform/documents/xml_text.h"

#include <cstdio>

namespace vrix {

namespace {

// %g drops needless zeros: 12 gives "12pt" and 10.5 gives "10.5pt".
std::string points(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%gpt", value);
    return buffer;
}

std::string runStyle(const TextAttributes& a) {
    std::string s;
    if (a.font) {
        s += "font-family: '";
        // Quotes and backslashes are dropped so the family cannot end the quoted CSS string early.
        for (char c : writtenFamily(a.font->family)) {
            if (c != '\'' && c != '\\')
                s.push_back(c);
        }
        s += "'; font-size: " + points(a.font->size) + ";";
        if (a.font->bold)
            s += " font-weight: bold;";
        if (a.font->italic)
            s += " font-style: italic;";
    }
    if (a.foreground) {
        s += " color: " +
             hexColorText(a.foreground->red, a.foreground->green, a.foreground->blue, true) + ";";
    }
    const bool under = a.underline != LineStyle::none;
    const bool strike = a.strikethrough != LineStyle::none;
    // Any line style other than none is written as a plain underline or line-through; when both
    // are set they share one declaration.
    if (under || strike) {
        s += std::string(" text-decoration:") + (under ? " underline" : "") +
             (strike ? " line-through" : "") + ";";
    }
    return s;
}

std::string paragraphStyle(const ParagraphStyle* p) {
    std::string s = "margin: 0; white-space: pre-wrap;";
    if (p == nullptr)
        return s;
    // The margin shorthand runs top, right, bottom, left: spacing before, tail indent, spacing
    // after, head indent.
    s = "white-space: pre-wrap; margin: " + points(p->paragraphSpacingBefore) + " " +
        points(p->tailIndent) + " " + points(p->paragraphSpacing) + " " + points(p->headIndent) +
        ";";
    // text-indent is measured from the left margin, so a head indent of 36 and a first line of 18
    // give "text-indent: -18pt".
    if (p->firstLineHeadIndent != p->headIndent) {
        s += " text-indent: " + points(p->firstLineHeadIndent - p->headIndent) + ";";
    }
    switch (p->alignment) {
    case TextAlignment::left:
        break;
    case TextAlignment::center:
        s += " text-align: center;";
        break;
    case TextAlignment::right:
        s += " text-align: right;";
        break;
    case TextAlignment::justified:
        s += " text-align: justify;";
        break;
    }
    return s;
}

} // namespace

std::string writeHtml(const AttributedString& text) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n"
                      "</head>\n<body>\n";
    forEachParagraph(text, [&](const ParagraphSpan& p) {
        out += "<p style=\"" + paragraphStyle(p.style) + "\">";
        bool any = false;
        // A run with no font, colour or lines gets no span, so its text is written bare.
        text.enumerateAttributes(p.content, [&](TextRange range, const TextAttributes& a) {
            const std::string style = runStyle(a);
            if (!style.empty()) {
                out += "<span style=\"";
                appendXmlEscaped(out, style);
                out += "\">";
            }
            // Plain pieces are escaped, tabs stay tab characters that pre-wrap shows, and line
            // breaks become <br>.
            splitInline(
                std::string_view(text.string()).substr(range.location, range.length),
                [&](std::string_view piece) { appendXmlEscaped(out, piece); }, [&] { out += "\t"; },
                [&] { out += "<br>"; });
            if (!style.empty())
                out += "</span>";
            any = true;
        });
        if (!any)
            out += "<br>"; // an empty paragraph keeps its line
        out += "</p>\n";
    });
    out += "</body>\n</html>\n";
    return out;
}

} // namespace vrix
