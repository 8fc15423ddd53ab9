/*
 * Tests a text frame setter that cuts an attributed string, laid out at a fixed line width, into
 * consecutive ranges that each fit a given height, and draws those ranges onto PDF pages. frameAll
 * asks for one frame after another, each starting where the previous one ended. drawAll gives each
 * frame its own page and returns the finished PDF. PdfInspector reads that PDF back, so the tests
 * compare words, glyph positions and page counts with the source text. The cases cover tall
 * paragraphs, lines taller than a frame, overlong words, malformed bytes, measuring single lines
 * and use from several threads at once.
 */
#include "platform/pdfwrite/pdf_writer.h"
#include "platform/text/text_frame_setter.h"
#include "support/pdf_probe.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace vrix {
namespace {

using test::PdfInspector;

// Only the font is set (family, size, bold, italic off); every other attribute keeps its default.
TextAttributes plain(double size, bool bold = false) {
    TextAttributes a;
    a.font = Font{"sans-serif", size, bold, false};
    return a;
}

// Frames a whole text and checks that the frames tile it: contiguous, in order, non-empty.
std::vector<TextRange> frameAll(TextFrameSetter& setter, const AttributedString& text,
                                double height) {
    std::vector<TextRange> frames;
    std::size_t start = 0;
    while (start < text.length()) {
        const TextRange r = setter.frameRange(start, height);
        EXPECT_EQ(r.location, start);
        // A zero-length frame would return the same start again and loop forever, so it ends the
        // loop as a failure.
        if (r.length == 0) {
            ADD_FAILURE() << "empty frame at " << start;
            break;
        }
        frames.push_back(r);
        start = r.end();
    }
    return frames;
}

// Draws the frames as pages and returns the PDF.
std::string drawAll(TextFrameSetter& setter, const std::vector<TextRange>& frames, double width,
                    double height) {
    PdfWriter writer;
    for (const TextRange& r : frames) {
        // Each page is 100 points larger than the frame, leaving a 50-point margin on every side
        // to match the 50, 50 origin passed to drawFrame.
        EXPECT_TRUE(writer.beginPage(width + 100, height + 100));
        setter.drawFrame(writer.context(), r, 50, 50);
    }
    // When finish yields no value, an empty string is returned instead.
    return writer.finish().value_or("");
}

TEST(TextFrameSetter, FramesTileTheTextAndSplitTallParagraphsBetweenLines) {
    // Forty short paragraphs at sizes 10 to 14 come first, then one paragraph of 600 words. At 200
    // points high, that paragraph cannot fit in one frame and has to be split.
    AttributedString text;
    for (int i = 0; i < 40; ++i)
        text.append("Paragrafo " + std::to_string(i) + " breve.\n", plain(10 + i % 5));
    std::string longParagraph;
    for (int i = 0; i < 600; ++i)
        longParagraph += "parola" + std::to_string(i) + " ";
    text.append(longParagraph + "\n", plain(12));
    text.append("fine", plain(12));

    TextFrameSetter setter(text, 300);
    const std::vector<TextRange> frames = frameAll(setter, text, 200);
    ASSERT_GT(frames.size(), 5u);
    EXPECT_EQ(frames.back().end(), text.length());
    int endsInsideParagraph = 0;
    for (const TextRange& r : frames) {
        const char before = text.string()[r.end() - 1];
        // A frame that ends before the text's end without a newline stops inside a paragraph, so
        // it must stop after a space, between two lines, and never inside a word.
        if (r.end() < text.length() && before != '\n') {
            ++endsInsideParagraph;
            EXPECT_EQ(before, ' ') << "a frame ends inside a word";
        }
    }
    EXPECT_GT(endsInsideParagraph, 0);
    // Asking again gives the same frames.
    EXPECT_EQ(setter.frameRange(frames[3].location, 200), frames[3]);

    // Every word comes back once, in order.
    PdfInspector doc(drawAll(setter, frames, 300, 200));
    ASSERT_EQ(doc.pageCount(), static_cast<int>(frames.size()));
    EXPECT_EQ(test::words(doc.allText()), test::words(text.string()));
}

TEST(TextFrameSetter, ALineTallerThanTheFrameStillMovesOn) {
    // At 300 points a line is taller than the 100-point frame. The width of 2000 keeps "uno due"
    // on one line, so each paragraph still takes exactly one frame: two frames in all.
    AttributedString text("uno due\ntre", plain(300));
    TextFrameSetter setter(text, 2000);
    const std::vector<TextRange> frames = frameAll(setter, text, 100);
    EXPECT_EQ(frames.size(), 2u);
    TextFrameSetter empty(AttributedString{}, 100);
    // An empty text yields an empty range at 0 rather than looping or failing.
    EXPECT_EQ(empty.frameRange(0, 100), (TextRange{0, 0}));
}

TEST(TextFrameSetter, SlicedLongParagraphsWrapLikeWholeOnes) {
    // Uniform words: every line but a paragraph's last is filled to within one word. Alternating
    // weights give thousands of runs, so the paragraph is laid out in many slices.
    AttributedString text;
    for (int i = 0; i < 6000; ++i)
        text.append("abcde ", plain(12, i % 2 == 1));
    const double width = 400, height = 700;
    TextFrameSetter setter(text, width);
    const std::vector<TextRange> frames = frameAll(setter, text, height);
    PdfInspector doc(drawAll(setter, frames, width, height));
    ASSERT_EQ(doc.pageCount(), static_cast<int>(frames.size()));
    int lines = 0;
    for (int page = 0; page < doc.pageCount(); ++page) {
        // Glyphs are grouped into lines by their rounded bottom edge, keeping each line's
        // rightmost edge; spaces and newlines are left out.
        std::map<long, double> rightEdges; // by line
        for (const test::Glyph& g : doc.glyphs(page))
            if (g.text != " " && g.text != "\n")
                rightEdges[std::lround(g.y2)] = std::max(rightEdges[std::lround(g.y2)], g.x2);
        std::size_t k = 0;
        for (const auto& [y, right] : rightEdges) {
            const bool lastLine = page == doc.pageCount() - 1 && ++k == rightEdges.size();
            if (!lastLine) {
                // The line area runs from x = 50 to 50 + width. Every line except the text's final
                // one must end within 45 points of that edge: with width 400, past 405 of 450.
                EXPECT_GT(right, 50 + width - 45) << "short line on page " << page;
            }
            ++lines;
        }
    }
    EXPECT_GT(lines, 300);
}

TEST(TextFrameSetter, WordsLongerThanALineBreakWithoutAddedHyphens) {
    std::string word;
    // "parola" repeated 40 times makes one 240-letter word, far wider than the 150-point line, so
    // it has to break mid-word.
    for (int i = 0; i < 40; ++i)
        word += "parola";
    AttributedString text(word, plain(12));
    TextFrameSetter setter(text, 150);
    const std::vector<TextRange> frames = frameAll(setter, text, 500);
    PdfInspector doc(drawAll(setter, frames, 150, 500));
    std::string letters;
    for (char c : doc.allText())
        if (c != '\n' && c != ' ')
            letters += c;
    // Once newlines and spaces are removed, the letters must match the word exactly, which leaves
    // no room for an added hyphen.
    EXPECT_EQ(letters, word);
}

TEST(TextFrameSetter, InvalidBytesAndControlsAreDrawnSafely) {
    static constexpr char bytes[] = "ok \xC3\x28 \xFF\xFE nul\0end \x01\x07 bell\n\xE2\x82";
    // Subtracting one drops only the string's terminator, so the embedded NUL stays part of the
    // text.
    const std::string raw(bytes, sizeof bytes - 1);
    AttributedString text(raw, plain(12));
    // Nonsense numbers from a document reader: no size, colours that are not numbers.
    TextAttributes odd;
    odd.font = Font{"no such family", 0, true, true};
    odd.foreground = Color::rgba(std::nan(""), 2, -1, std::nan(""));
    // Zero size, an unknown family and non-numeric or out-of-range colour values apply to the
    // first two characters only.
    text.setAttributes({0, 2}, odd);
    TextFrameSetter setter(text, 300);
    const std::vector<TextRange> frames = frameAll(setter, text, 300);
    ASSERT_EQ(frames.size(), 1u);
    PdfInspector doc(drawAll(setter, frames, 300, 300));
    const std::string got = doc.allText();
    EXPECT_NE(got.find("ok"), std::string::npos);
    EXPECT_NE(got.find("bell"), std::string::npos);
    EXPECT_NE(got.find("end"), std::string::npos);
}

TEST(TextFrameSetter, SingleLinesMeasureAndScale) {
    const LineExtents small = measureTextLine("Riga di prova", Font::system(12));
    const LineExtents large = measureTextLine("Riga di prova", Font::system(24));
    EXPECT_GT(small.width, 30);
    // Width scales linearly with size, so 24 points measures twice 12 points to within half a
    // point.
    EXPECT_NEAR(large.width, 2 * small.width, 0.5);
    EXPECT_GT(small.opticalWidth, 0);
    EXPECT_LE(small.opticalWidth, small.width + 0.5);
    EXPECT_GT(small.ascent, 6);

    PdfWriter writer;
    ASSERT_TRUE(writer.beginPage(600, 200));
    // A line drawn at x = 100 with a width of 400 is stretched, so its last glyph should end near
    // x = 500.
    drawTextLine(writer.context(), "Riga di prova", Font{"Helvetica", 12, false, false},
                 Color::black(), 100, 100, 400);
    PdfInspector doc(writer.finish().value_or(""));
    const std::vector<test::Glyph> glyphs = doc.glyphs(0);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_NEAR(glyphs.front().x1, 100, 2);
    EXPECT_NEAR(glyphs.back().x2, 500, 4);
    std::string letters; // the stretched line may come back with extra spaces
    for (char c : doc.text(0))
        if (c != ' ' && c != '\n')
            letters += c;
    EXPECT_NE(letters.find("Rigadiprova"), std::string::npos);
}

TEST(TextFrameSetter, WorksOnSeveralThreadsAtOnce) {
    AttributedString text;
    for (int i = 0; i < 200; ++i)
        text.append("Linea " + std::to_string(i) + " con qualche parola in più.\n", plain(11));
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread builds its own setter over the shared text and writes only its own slot
            // in results, so no lock is needed.
            TextFrameSetter setter(text, 250);
            std::vector<TextRange> frames;
            for (std::size_t start = 0; start < text.length();) {
                frames.push_back(setter.frameRange(start, 300));
                start = frames.back().end();
            }
            results[static_cast<std::size_t>(t)] = drawAll(setter, frames, 250, 300);
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& pdf : results) {
        PdfInspector doc(pdf);
        EXPECT_EQ(test::words(doc.allText()), test::words(text.string()));
    }
}

} // namespace
} // namespace vrix
