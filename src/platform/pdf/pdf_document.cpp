/*
 * Wraps a poppler GLib document for page queries, rendering and text extraction. A second, C++
 * poppler document is opened lazily only to read page orientation. Each page method fetches a
 * fresh page through Impl::page, which range-checks the index and returns a handle that unrefs on
 * scope exit. open reports why it failed through an out parameter and tells encrypted files apart.
 * textLines pairs poppler's text with its per-character layout rectangles to build trimmed lines
 * with bounding boxes.
 */
#include "platform/pdf/pdf_document.h"

#include "platform/pdf/quiet_logs.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <poppler.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

namespace vrix::pdf {

namespace {

// Lets a PageRef release its poppler page reference when it goes out of scope.
struct GObjectDeleter {
    void operator()(gpointer object) const {
        if (object) {
            g_object_unref(object);
        }
    }
};
using PageRef = std::unique_ptr<PopplerPage, GObjectDeleter>;

// Tests single ASCII bytes only; a UTF-8 multi-byte character starts with a byte above 0x7F, so it
// never counts as space.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

struct PdfDocument::Impl {
    std::filesystem::path file;
    PopplerDocument* document = nullptr;
    // Opened only when a rotation is asked for: poppler's GLib interface does not report it.
    mutable std::unique_ptr<poppler::document> rotationSource;
    // Set on the first rotation call whether or not loading works, so a file the C++ interface
    // cannot open is not reopened on every call.
    mutable bool rotationSourceTried = false;

    ~Impl() {
        if (document) {
            g_object_unref(document);
        }
    }

    PageRef page(int index) const {
        if (index < 0 || index >= poppler_document_get_n_pages(document)) {
            return nullptr;
        }
        return PageRef(poppler_document_get_page(document, index));
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const std::filesystem::path& file,
                                               OpenError& error) {
    silencePdfLibraries();
    // Starts as unreadable so every early return reports failure; only success sets none.
    error = OpenError::unreadable;
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec);
    // Directories and missing paths are rejected here, before poppler sees them.
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) {
        return nullptr;
    }
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    if (!uri) {
        return nullptr;
    }
    GError* gerror = nullptr;
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &gerror);
    g_free(uri);
    if (!document) {
        // Only poppler's encrypted error becomes locked; any other error, or none at all, stays
        // unreadable.
        if (gerror && gerror->domain == POPPLER_ERROR && gerror->code == POPPLER_ERROR_ENCRYPTED) {
            error = OpenError::locked;
        }
        g_clear_error(&gerror);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->file = absolute;
    impl->document = document;
    error = OpenError::none;
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(impl)));
}

int PdfDocument::pageCount() const {
    return poppler_document_get_n_pages(impl_->document);
}

bool PdfDocument::hasPage(int index) const {
    return impl_->page(index) != nullptr;
}

std::optional<Rect> PdfDocument::cropBox(int index) const {
    const auto page = impl_->page(index);
    if (!page) {
        return std::nullopt;
    }
    PopplerRectangle box{};
    poppler_page_get_crop_box(page.get(), &box);
    // Corners may come in either order: x1 500 and x2 100 give x 100 and width 400.
    return Rect{std::min(box.x1, box.x2), std::min(box.y1, box.y2), std::fabs(box.x2 - box.x1),
                std::fabs(box.y2 - box.y1)};
}

int PdfDocument::rotation(int index) const {
    if (!impl_->rotationSourceTried) {
        impl_->rotationSourceTried = true;
        // A failed load leaves rotationSource empty, so every later call answers 0.
        impl_->rotationSource.reset(poppler::document::load_from_file(impl_->file.string()));
    }
    auto* source = impl_->rotationSource.get();
    // Locked documents, out-of-range indexes and pages that fail to load all count as unrotated.
    if (!source || source->is_locked() || index < 0 || index >= source->pages()) {
        return 0;
    }
    std::unique_ptr<poppler::page> page(source->create_page(index));
    if (!page) {
        return 0;
    }
    switch (page->orientation()) {
    case poppler::page::landscape:
        return 90;
    case poppler::page::upside_down:
        return 180;
    case poppler::page::seascape:
        return 270;
    case poppler::page::portrait:
        break;
    }
    return 0;
}

std::optional<std::pair<double, double>> PdfDocument::displaySize(int index) const {
    const auto page = impl_->page(index);
    if (!page) {
        return std::nullopt;
    }
    double width = 0;
    double height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    return std::make_pair(width, height);
}

std::optional<PageBitmap> PdfDocument::render(int index, double scale, int width,
                                              int height) const {
    if (!PageBitmap::fits(width, height) || !(scale > 0) || !std::isfinite(scale)) {
        return std::nullopt;
    }
    const auto page = impl_->page(index);
    if (!page) {
        return std::nullopt;
    }
    // Cairo allocates this surface's memory itself, unlike PageRenderer::render, which draws into
    // reused memory.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // The bitmap owns the surface at once, so every failing return frees it.
    PageBitmap bitmap(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    poppler_page_render(page.get(), cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (!drawn) {
        return std::nullopt;
    }
    return bitmap;
}

std::string PdfDocument::text(int index) const {
    const auto page = impl_->page(index);
    if (!page) {
        return {};
    }
    gchar* text = poppler_page_get_text(page.get());
    // A null text from poppler becomes an empty string.
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::string PdfDocument::fullText() const {
    std::string result;
    const int count = pageCount();
    for (int i = 0; i < count; ++i) {
        // Newlines go only between pages: three pages give two separators, and a document without
        // pages gives an empty string.
        if (i > 0) {
            result += '\n';
        }
        result += text(i);
    }
    return result;
}

std::vector<TextLine> PdfDocument::textLines(int index) const {
    std::vector<TextLine> lines;
    const auto page = impl_->page(index);
    if (!page) {
        return lines;
    }
    gchar* raw = poppler_page_get_text(page.get());
    PopplerRectangle* rects = nullptr;
    guint rectCount = 0;
    // Both the text and the layout are needed; if either is missing, whatever was obtained is
    // freed and no lines are returned.
    if (!raw || !poppler_page_get_text_layout(page.get(), &rects, &rectCount)) {
        g_free(raw);
        g_free(rects);
        return lines;
    }
    const std::string text = raw;
    g_free(raw);

    // One rectangle per character of the text, newlines included.
    struct Glyph {
        std::size_t begin;
        std::size_t end;
        const PopplerRectangle* rect;
    };
    std::vector<Glyph> line;
    // Trims space glyphs from both ends, unions the rectangles of the rest and adds the line; a
    // line of only spaces adds nothing. Inner spaces stay in the text, and cutting at byte offsets
    // keeps multi-byte characters whole.
    auto flush = [&] {
        std::size_t first = 0;
        std::size_t last = line.size();
        while (first < last && isSpace(text[line[first].begin])) {
            ++first;
        }
        while (last > first && isSpace(text[line[last - 1].begin])) {
            --last;
        }
        if (first < last) {
            double x1 = line[first].rect->x1, y1 = line[first].rect->y1;
            double x2 = line[first].rect->x2, y2 = line[first].rect->y2;
            for (std::size_t i = first + 1; i < last; ++i) {
                const auto* r = line[i].rect;
                // The corners of later rectangles are compared in both orders, so a rectangle with
                // swapped corners still widens the union correctly.
                x1 = std::min({x1, r->x1, r->x2});
                y1 = std::min({y1, r->y1, r->y2});
                x2 = std::max({x2, r->x1, r->x2});
                y2 = std::max({y2, r->y1, r->y2});
            }
            lines.push_back({text.substr(line[first].begin, line[last - 1].end - line[first].begin),
                             Rect{x1, y1, x2 - x1, y2 - y1}});
        }
        line.clear();
    };

    std::size_t position = 0;
    guint glyph = 0;
    // One layout rectangle is consumed per UTF-8 character, newline included, and the walk stops
    // when either runs out. For example, text "ab\ncd" with five rectangles gives the lines "ab"
    // and "cd"; the third rectangle belongs to the newline.
    while (position < text.size() && glyph < rectCount) {
        const char* here = text.c_str() + position;
        const char* next = g_utf8_find_next_char(here, nullptr);
        // A null next pointer is taken as the end of the text.
        const std::size_t end = next ? static_cast<std::size_t>(next - text.c_str()) : text.size();
        if (*here == '\n') {
            flush();
        } else {
            line.push_back({position, end, &rects[glyph]});
        }
        position = end;
        ++glyph;
    }
    // The last line has no trailing newline, so it is flushed here.
    flush();
    g_free(rects);
    return lines;
}

} // namespace vrix::pdf
