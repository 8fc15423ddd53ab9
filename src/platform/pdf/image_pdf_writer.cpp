/*
 * Builds a PDF in memory through a cairo PDF surface whose output stream appends into a string
 * held by Impl. Pages are sized by beginPage and emitted by endPage. drawJpeg attaches the
 * original JPEG bytes to a placeholder image surface, and drawText lays out a single line with
 * Pango. Callers give y upward from the page bottom, and each draw flips it against pageHeight
 * because cairo's origin is the top left. finish tears down the layout, context and surface in
 * order so the surface flushes the whole file, then optionally passes it through
 * makeTextInvisible.
 */
#include "platform/pdf/image_pdf_writer.h"

#include "platform/pdf/pdf_rewrite.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdint>
#include <cstring>
#include <pango/pangocairo.h>

namespace vrix::pdf {

// Walks the marker segments after the start-of-image marker until it reaches a frame header; for
// example, FF E0 00 10 skips an 18-byte segment. It gives up at scan data, at end of image, or at
// any byte that does not begin a marker.
std::optional<JpegInfo> readJpegInfo(std::string_view jpeg) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(jpeg.data());
    const std::size_t size = jpeg.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return std::nullopt;
    }
    std::size_t position = 2;
    while (position + 4 <= size) {
        if (bytes[position] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = bytes[position + 1];
        // A repeated 0xFF is fill before the real marker byte.
        if (marker == 0xFF) {
            ++position;
            continue;
        }
        // Start of image, restart markers and 0x01 stand alone with no length field, so only the
        // two marker bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            position += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the two marker bytes, hence
        // position + 2 + length.
        const std::size_t length = (bytes[position + 2] << 8) | bytes[position + 3];
        if (length < 2 || position + 2 + length > size) {
            return std::nullopt;
        }
        // Frame headers are the 0xC0 to 0xCF markers apart from 0xC4, 0xC8 and 0xCC.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Eight bytes cover the length itself, the precision byte, height, width and component
            // count.
            if (length < 8) {
                return std::nullopt;
            }
            const std::uint8_t* header = bytes + position + 4;
            JpegInfo info;
            info.height = (header[1] << 8) | header[2];
            info.width = (header[3] << 8) | header[4];
            info.components = header[5];
            if (info.width < 1 || info.height < 1 ||
                (info.components != 1 && info.components != 3 && info.components != 4)) {
                return std::nullopt;
            }
            return info;
        }
        // Reaching scan data or the end of the image before any frame header leaves no size to
        // report.
        if (marker == 0xD9 || marker == 0xDA) {
            return std::nullopt;
        }
        position += 2 + length;
    }
    return std::nullopt;
}

namespace {

// Cairo's write callback: every chunk of PDF output is appended to Impl::output, and it never
// reports an error.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Destroy callback for the mime data; it deletes the string copied in drawJpeg once cairo releases
// the data.
void freeOwnedBytes(void* data) {
    delete static_cast<std::string*>(data);
}

} // namespace

struct ImagePdfWriter::Impl {
    std::string output;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    // Height of the current page in points, used to turn the callers' bottom-up y into cairo's
    // top-down y.
    double pageHeight = 0;

    // After a successful finish all three are null, so only a writer abandoned midway releases
    // anything here.
    ~Impl() {
        if (layout) {
            g_object_unref(layout);
        }
        if (cr) {
            cairo_destroy(cr);
        }
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }

    // The layout is made once from the context and reused. Single-paragraph mode keeps newlines
    // inside one line, and the absolute size is in Pango units, points times PANGO_SCALE. The
    // layout keeps its own copy of the font description, so the local one can be freed.
    void setFont(std::string_view text, const std::string& family, double size) {
        if (!layout) {
            layout = pango_cairo_create_layout(cr);
            pango_layout_set_single_paragraph_mode(layout, TRUE);
        }
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, family.c_str());
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    }
};

ImagePdfWriter::ImagePdfWriter(double defaultWidth, double defaultHeight)
    : impl_(std::make_unique<Impl>()) {
    // Impl lives on the heap, so the address of output given to cairo stays valid for as long as
    // the surface exists.
    impl_->surface = cairo_pdf_surface_create_for_stream(appendToString, &impl_->output,
                                                         defaultWidth, defaultHeight);
    // On failure cr stays null, which is what makes ok() false.
    if (cairo_surface_status(impl_->surface) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    impl_->cr = cairo_create(impl_->surface);
    impl_->pageHeight = defaultHeight;
}

ImagePdfWriter::~ImagePdfWriter() = default;

bool ImagePdfWriter::ok() const {
    return impl_->cr && cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS;
}

void ImagePdfWriter::beginPage(double width, double height) {
    // Sets the size of the page about to be drawn, so it must come before any drawing on that
    // page.
    cairo_pdf_surface_set_size(impl_->surface, width, height);
    impl_->pageHeight = height;
}

bool ImagePdfWriter::drawJpeg(std::string_view jpeg, double x, double y, double width,
                              double height) {
    const auto info = readJpegInfo(jpeg);
    if (!info || !ok()) {
        return false;
    }
    // The surface's own pixels are never read: the PDF surface embeds the JPEG bytes.
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, info->width, info->height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    // Cairo can hold the mime data past this call, so the bytes are copied onto the heap and
    // handed over together with freeOwnedBytes.
    auto* owned = new std::string(jpeg);
    if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG,
                                    reinterpret_cast<const unsigned char*>(owned->data()),
                                    owned->size(), freeOwnedBytes, owned) != CAIRO_STATUS_SUCCESS) {
        delete owned;
        cairo_surface_destroy(image);
        return false;
    }
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    // Cairo needs the top edge: for a 792-point page with y 72 and height 100, the image's top
    // sits at 620.
    cairo_translate(cr, x, impl_->pageHeight - y - height);
    // Maps pixels to points, so a 1700-pixel-wide JPEG drawn 612 points wide is scaled by 0.36.
    cairo_scale(cr, width / info->width, height / info->height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    return true;
}

double ImagePdfWriter::textWidth(std::string_view text, const std::string& family, double size) {
    if (!ok()) {
        return 0;
    }
    impl_->setFont(text, family, size);
    PangoLayoutLine* line = pango_layout_get_line_readonly(impl_->layout, 0);
    if (!line) {
        return 0;
    }
    PangoRectangle logical{};
    pango_layout_line_get_extents(line, nullptr, &logical);
    // Extents are in Pango units; dividing by PANGO_SCALE gives points.
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

void ImagePdfWriter::drawText(std::string_view text, const std::string& family, double size,
                              double x, double y, double xScale) {
    if (!ok()) {
        return;
    }
    impl_->setFont(text, family, size);
    PangoLayoutLine* line = pango_layout_get_line_readonly(impl_->layout, 0);
    if (!line) {
        return;
    }
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    // Only y is flipped; show_layout_line puts the line's baseline at the current point, which is
    // the translated origin.
    cairo_translate(cr, x, impl_->pageHeight - y);
    // Stretches only horizontally, so the baseline and glyph height stay unchanged.
    cairo_scale(cr, xScale, 1);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout_line(cr, line);
    cairo_restore(cr);
}

void ImagePdfWriter::endPage() {
    if (impl_->cr) {
        // Emits the current page; the next page keeps the last size set unless beginPage changes
        // it.
        cairo_show_page(impl_->cr);
    }
}

std::optional<std::string> ImagePdfWriter::finish(bool invisibleText) {
    if (!ok()) {
        return std::nullopt;
    }
    // The layout and context are released before the surface is finished, leaving the surface as
    // the last thing open.
    if (impl_->layout) {
        g_object_unref(impl_->layout);
        impl_->layout = nullptr;
    }
    cairo_destroy(impl_->cr);
    impl_->cr = nullptr;
    // Finishing flushes the rest of the document through appendToString, so the status is only
    // meaningful after this call.
    cairo_surface_finish(impl_->surface);
    const bool finished = cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(impl_->surface);
    impl_->surface = nullptr;
    // With cr now null, ok() is false from here on, so any later finish returns nothing.
    if (!finished) {
        return std::nullopt;
    }
    if (!invisibleText) {
        // Moving out leaves the writer's buffer empty.
        return std::move(impl_->output);
    }
    return makeTextInvisible(impl_->output);
}

} // namespace vrix::pdf
