/*
 * Loads a PDF held in memory into a poppler document and answers questions about it page by page:
 * size, text, per-character boxes and one rendered pixel. Two free helpers split text into words
 * and count substrings. PdfInspector keeps its own copy of the bytes for its whole life, since the
 * GBytes it builds points into that copy without copying it. It releases the document in its
 * destructor, and copying is disabled so that release happens once. Page methods take a zero-based
 * index and assume valid() is true.
 */
#pragma once
// Reading back PDFs made in tests: pages, sizes, text and glyph boxes through poppler-glib.

#include <memory>
#include <poppler.h>
#include <string>
#include <vector>

namespace vrix::test {

struct Glyph {
    std::string text;      // one character, UTF-8
    double x1, y1, x2, y2; // points, origin top-left
};

class PdfInspector {
public:
    // data_ is initialized from pdf before the body runs, so the static GBytes points at bytes the
    // object owns. document_ stays null when poppler cannot load the document.
    explicit PdfInspector(const std::string& pdf) : data_(pdf) {
        GBytes* bytes = g_bytes_new_static(data_.data(), data_.size());
        document_ = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
        g_bytes_unref(bytes);
    }
    ~PdfInspector() {
        if (document_)
            g_object_unref(document_);
    }
    PdfInspector(const PdfInspector&) = delete;
    PdfInspector& operator=(const PdfInspector&) = delete;

    bool valid() const { return document_ != nullptr; }
    // Gives 0 for a document that failed to load.
    int pageCount() const { return document_ ? poppler_document_get_n_pages(document_) : 0; }

    // The size is in points. document_ must be valid.
    std::pair<double, double> pageSize(int index) const {
        PopplerPage* page = poppler_document_get_page(document_, index);
        double w = 0, h = 0;
        poppler_page_get_size(page, &w, &h);
        g_object_unref(page);
        return {w, h};
    }

    std::string text(int index) const {
        PopplerPage* page = poppler_document_get_page(document_, index);
        char* t = poppler_page_get_text(page);
        std::string out = t ? t : "";
        g_free(t);
        g_object_unref(page);
        return out;
    }

    std::string allText() const {
        std::string out;
        for (int i = 0; i < pageCount(); ++i)
            out += text(i) + "\n";
        return out;
    }

    // Poppler gives one rectangle per character of the page text. Stepping through the text one
    // UTF-8 character at a time pairs each character with its rectangle, and the loop stops when
    // either the text or the rectangles run out; for example, "Ab" gives two glyphs.
    std::vector<Glyph> glyphs(int index) const {
        PopplerPage* page = poppler_document_get_page(document_, index);
        char* t = poppler_page_get_text(page);
        PopplerRectangle* rects = nullptr;
        guint count = 0;
        poppler_page_get_text_layout(page, &rects, &count);
        std::vector<Glyph> out;
        const char* p = t;
        for (guint i = 0; i < count && p && *p; ++i) {
            const char* next = g_utf8_next_char(p);
            out.push_back(
                {std::string(p, next), rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
            p = next;
        }
        g_free(rects);
        g_free(t);
        g_object_unref(page);
        return out;
    }

    // The page rendered at 72 dpi over white; pixel (x, y) as 0xRRGGBB.
    unsigned pixel(int index, int x, int y) const {
        PopplerPage* page = poppler_document_get_page(document_, index);
        auto [w, h] = pageSize(index);
        // The surface size is truncated to whole points, one pixel per point at 72 dpi, so x and y
        // must lie inside it.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w),
                                                        static_cast<int>(h));
        cairo_t* cr = cairo_create(s);
        // The white paint comes first, so areas the page leaves unpainted read 0xFFFFFF.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        poppler_page_render(page, cr);
        cairo_destroy(cr);
        // Flushing makes cairo finish drawing before the raw data is read.
        cairo_surface_flush(s);
        const unsigned char* row =
            cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        // RGB24 keeps each pixel as a native 32-bit word whose top byte is unused; the mask leaves
        // 0xRRGGBB, so pure red reads 0xFF0000.
        const unsigned value = reinterpret_cast<const unsigned*>(row)[x] & 0xFFFFFF;
        cairo_surface_destroy(s);
        g_object_unref(page);
        return value;
    }

private:
    std::string data_;
    PopplerDocument* document_ = nullptr;
};

// Whitespace-separated words of a text.
inline std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    // The loop runs one step past the end with a made-up space, so the last word is pushed too.
    // Only ASCII whitespace splits words: "a  b\n" gives {"a", "b"}.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            if (!word.empty())
                out.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Occurrences of a byte string in another.
inline int countOccurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    // Each new search starts one byte after the last match, so overlapping matches count: "aa" is
    // found twice in "aaa". An empty needle matches at every position, size+1 times.
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace vrix::test
