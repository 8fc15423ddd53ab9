/*
 * Turns an AttributedString into RTF text in two passes. The first pass walks every run to build a
 * font table and a colour table, each numbered in order of first use. The second pass writes each
 * paragraph's alignment, indents, spacing and tab stops, then each run's full character format
 * followed by its escaped text. Character formats restart from \plain for every run, so nothing
 * carries over from one run to the next. Point values become twips, or half-points for font sizes.
 */
#include "platform/documents/document_writers.h"
#include "platform/documents/paragraphs.h"

#include <cmath>
#include <map>
#include <vector>

namespace vrix {

namespace {

// RTF measures indents, spacing and tab stops in twips, twenty per point: 36 points gives 720.
long twips(double points) {
    return std::lround(points * 20);
}

// Takes the character's byte count from the lead byte's bit pattern, gathers six bits from each
// following byte and moves i past them. When the sequence would run past the end, it steps one
// byte and yields U+FFFD.
char32_t decodeAt(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if (i + static_cast<size_t>(length) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t code = length == 1   ? c
                    : length == 2 ? (c & 0x1F)
                    : length == 3 ? (c & 0x0F)
                                  : (c & 0x07);
    for (int k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    }
    i += static_cast<size_t>(length);
    return code;
}

void appendEscaped(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\' || c == '{' || c == '}') {
            out.push_back('\\');
            out.push_back(c);
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(c);
            ++i;
        } else {
            const char32_t code = decodeAt(text, i);
            auto unit = [&out](unsigned value) {
                out += "\\u" + std::to_string(static_cast<int>(static_cast<short>(value))) + "?";
            };
            if (code >= 0x10000) {
                const char32_t v = code - 0x10000;
                unit(0xD800 + (v >> 10));
                unit(0xDC00 + (v & 0x3FF));
            } else {
                unit(code);
            }
        }
    }
}

// Colours are matched as rounded 0–255 channel triples, so two colours that round alike share one
// table entry.
std::string colorKey(const Color& c) {
    return std::to_string(std::lround(c.red * 255)) + "," +
           std::to_string(std::lround(c.green * 255)) + "," +
           std::to_string(std::lround(c.blue * 255));
}

} // namespace

std::string writeRtf(const AttributedString& text) {
    // Tables first: every family and colour the runs use.
    std::map<std::string, int> fonts;
    std::vector<std::string> fontOrder;
    std::map<std::string, int> colors;
    std::vector<Color> colorOrder;
    for (const auto& run : text.runs()) {
        const auto& a = run.attributes;
        const std::string family(writtenFamily(a.font ? a.font->family : ""));
        if (fonts.emplace(family, static_cast<int>(fontOrder.size())).second) {
            fontOrder.push_back(family);
        }
        // Colour indexes start at 1 because the table opens with an empty entry, the leading ;
        // written below, which stands for the default colour.
        if (a.foreground &&
            colors.emplace(colorKey(*a.foreground), static_cast<int>(colorOrder.size()) + 1)
                .second) {
            colorOrder.push_back(*a.foreground);
        }
    }
    // With no runs at all, the font table still needs one entry for \deff0 to name.
    if (fontOrder.empty()) {
        fontOrder.push_back("Arial");
        fonts["Arial"] = 0;
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (size_t i = 0; i < fontOrder.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
        appendEscaped(out, fontOrder[i]);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const Color& c : colorOrder) {
        out += "\\red" + std::to_string(std::lround(c.red * 255)) + "\\green" +
               std::to_string(std::lround(c.green * 255)) + "\\blue" +
               std::to_string(std::lround(c.blue * 255)) + ";";
    }
    out += "}\n";

    // The family lookups find indexes that the first pass registered. \fs counts half-points, so
    // 11.5 points writes \fs23.
    auto runFormat = [&](const TextAttributes& a) {
        std::string f = "\\plain";
        const std::string family(writtenFamily(a.font ? a.font->family : ""));
        f += "\\f" + std::to_string(fonts[family]);
        if (a.font) {
            f += "\\fs" + std::to_string(std::lround(a.font->size * 2));
            if (a.font->bold)
                f += "\\b";
            if (a.font->italic)
                f += "\\i";
        }
        switch (a.underline) {
        case LineStyle::none:
            break;
        case LineStyle::single:
            f += "\\ul";
            break;
        case LineStyle::thick:
            f += "\\ulth";
            break;
        case LineStyle::doubled:
            f += "\\uldb";
            break;
        }
        if (a.strikethrough == LineStyle::doubled)
            f += "\\striked1";
        else if (a.strikethrough != LineStyle::none)
            f += "\\strike";
        // The foreground's key was stored during the first pass, so the lookup gives the \cf index
        // that matches its place in the colour table.
        if (a.foreground)
            f += "\\cf" + std::to_string(colors[colorKey(*a.foreground)]);
        return f + " ";
    };

    forEachParagraph(text, [&](const ParagraphSpan& p) {
        out += "\\pard";
        if (p.style) {
            const ParagraphStyle& s = *p.style;
            switch (s.alignment) {
            case TextAlignment::left:
                out += "\\ql";
                break;
            case TextAlignment::center:
                out += "\\qc";
                break;
            case TextAlignment::right:
                out += "\\qr";
                break;
            case TextAlignment::justified:
                out += "\\qj";
                break;
            }
            if (s.headIndent != 0)
                out += "\\li" + std::to_string(twips(s.headIndent));
            // \fi is relative to \li: a first line at 36 points under a head indent of 72 writes
            // \li1440\fi-720.
            if (s.firstLineHeadIndent != s.headIndent)
                out += "\\fi" + std::to_string(twips(s.firstLineHeadIndent - s.headIndent));
            if (s.tailIndent != 0)
                out += "\\ri" + std::to_string(twips(s.tailIndent));
            if (s.paragraphSpacingBefore != 0)
                out += "\\sb" + std::to_string(twips(s.paragraphSpacingBefore));
            if (s.paragraphSpacing != 0)
                out += "\\sa" + std::to_string(twips(s.paragraphSpacing));
            // Only centre and right tabs get a kind word before \tx; any other alignment is
            // written as a plain left tab.
            for (const TabStop& tab : s.tabStops) {
                if (tab.alignment == TextAlignment::center)
                    out += "\\tqc";
                if (tab.alignment == TextAlignment::right)
                    out += "\\tqr";
                out += "\\tx" + std::to_string(twips(tab.location));
            }
        }
        // The space ends the last control word, so the paragraph's first text is not read as part
        // of it.
        out += " ";
        text.enumerateAttributes(p.content, [&](TextRange range, const TextAttributes& a) {
            out += runFormat(a);
            // Each run's text is escaped piece by piece, with the two callbacks writing \tab and
            // \line between pieces.
            splitInline(
                std::string_view(text.string()).substr(range.location, range.length),
                [&](std::string_view piece) { appendEscaped(out, piece); },
                [&] { out += "\\tab "; }, [&] { out += "\\line "; });
        });
        // Only a paragraph that ended with a mark gets \par, formatted with the mark's attributes;
        // a final unterminated paragraph is written without one.
        if (p.terminated) {
            out += runFormat(*p.markAttributes) + "\\par\n";
        }
    });
    out += "}\n";
    return out;
}

} // namespace vrix
