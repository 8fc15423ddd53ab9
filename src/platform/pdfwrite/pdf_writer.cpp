/*
 * Builds a whole PDF in memory with cairo. The PDF surface streams its output through writeChunk
 * into the writer's Sink. Pages are opened and closed with beginPage and endPage, and finish
 * flushes the surface and hands back the collected bytes. Pixel buffers are converted into a
 * premultiplied cairo image surface, while JPEG bytes are attached unchanged to an otherwise empty
 * image surface so cairo embeds them as they are; both are drawn through paintSurface.
 * readJpegInfo and jpegWithoutMetadata walk the JPEG segment list without decoding any image data.
 * Failures are latched in cairo's status or in Sink::failed and read back through ok().
 */
#include "platform/pdfwrite/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vrix {

namespace {

// Used only for a document that ends without any page.
constexpr double defaultPageWidth = 595.28;
constexpr double defaultPageHeight = 841.89;

// cairo's write callback for the PDF surface, with the writer's Sink as closure. An allocation
// failure while appending is caught, recorded in failed and reported as a write error, so ok() and
// finish() fail instead of an exception crossing cairo.
cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<PdfWriter::Sink*>(closure);
    try {
        sink->bytes.append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        sink->failed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

// Scales a straight colour component by alpha, rounded to nearest: value 200 at alpha 128 gives
// (25600 + 127) / 255 = 100.
unsigned premultiply(unsigned value, unsigned alpha) {
    return (value * alpha + 127) / 255;
}

} // namespace

// Walks the segments after the two-byte start marker until the first frame header. Each step needs
// four bytes (marker and length), and a segment of length 16 at offset i moves i to i + 18. Fill
// bytes advance by one and length-less markers by two. Bytes that are not a marker, or a segment
// running past the end, give nothing.
std::optional<JpegInfo> readJpegInfo(std::string_view jpeg) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (byte(i) != 0xFF)
            return std::nullopt;
        const unsigned char marker = byte(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2; // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // image data before any frame header
        // Big-endian length that counts its own two bytes but not the marker, so anything below 2
        // is malformed.
        const std::size_t length = (std::size_t{byte(i + 2)} << 8) | byte(i + 3);
        if (length < 2 || i + 2 + length > jpeg.size())
            return std::nullopt;
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            // The fields read below reach offset i + 9, which a length of at least 8 keeps inside
            // the segment already checked against the size.
            if (length < 8)
                return std::nullopt;
            JpegInfo info;
            info.height = (byte(i + 5) << 8) | byte(i + 6);
            info.width = (byte(i + 7) << 8) | byte(i + 8);
            info.components = byte(i + 9);
            info.precision = byte(i + 4);
            info.frameMarker = marker;
            // Zero dimensions are rejected here because paintSurface divides the target rectangle
            // by the pixel size.
            const bool usable =
                info.width > 0 && info.height > 0 &&
                (info.components == 1 || info.components == 3 || info.components == 4);
            return usable ? std::optional<JpegInfo>(info) : std::nullopt;
        }
        i += 2 + length;
    }
    return std::nullopt;
}

// Validates the bytes with readJpegInfo first, then copies each segment except the metadata
// markers into a new string opened with the start marker. Everything from the start of scan onward
// is copied verbatim. Reaching the end without a start of scan gives nothing, so a result always
// contains the image data.
std::optional<std::string> jpegWithoutMetadata(std::string_view jpeg) {
    if (!readJpegInfo(jpeg))
        return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    std::string out = "\xFF\xD8";
    out.reserve(jpeg.size());
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        const unsigned char marker = byte(i + 1);
        if (byte(i) != 0xFF)
            return std::nullopt;
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xDA) { // start of scan: the rest is image data
            out.append(jpeg.substr(i));
            return out;
        }
        // Length-less markers, here including the start marker, are copied as their two bytes.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            out.append(jpeg.substr(i, 2));
            i += 2;
            continue;
        }
        const std::size_t length = (std::size_t{byte(i + 2)} << 8) | byte(i + 3);
        if (length < 2 || i + 2 + length > jpeg.size())
            return std::nullopt;
        const bool metadata = marker == 0xE1 || marker == 0xED || marker == 0xFE;
        if (!metadata)
            out.append(jpeg.substr(i, 2 + length));
        i += 2 + length;
    }
    return std::nullopt;
}

// The surface starts at the default size, and beginPage resizes each page. If creation fails, cr_
// stays null, which makes ok() false for every later call.
PdfWriter::PdfWriter() {
    surface_ = cairo_pdf_surface_create_for_stream(writeChunk, &sink_, defaultPageWidth,
                                                   defaultPageHeight);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        return;
    // An empty creation date leaves the entry out (cairo writes the current time otherwise).
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cr_ = cairo_create(surface_);
}

// The context is released before the surface. Finishing an unfinished surface flushes cairo's last
// output into sink_, which is still alive here; those bytes are then dropped along with the
// writer.
PdfWriter::~PdfWriter() {
    if (cr_)
        cairo_destroy(cr_);
    if (surface_) {
        if (!finished_)
            cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
    }
}

// Also false after finish(), so every drawing call and a second finish() fail.
bool PdfWriter::ok() const {
    return surface_ && cr_ && !sink_.failed && cairo_surface_status(surface_) == 0 &&
           cairo_status(cr_) == CAIRO_STATUS_SUCCESS && !finished_;
}

// The previous page is ended before validation, so a rejected size still closes it. The negated
// comparisons also refuse NaN sizes. The new size is set before anything is drawn on the page.
bool PdfWriter::beginPage(double width, double height) {
    if (inPage_)
        endPage();
    if (!ok() || !(width > 0) || !(height > 0))
        return false;
    cairo_pdf_surface_set_size(surface_, width, height);
    inPage_ = true;
    return ok();
}

void PdfWriter::endPage() {
    if (!inPage_)
        return;
    cairo_show_page(cr_);
    inPage_ = false;
}

// Maps the image's pixel grid onto rect: a 1000 by 500 pixel image drawn into a 200 by 100 rect
// scales by 0.2 on both axes. save and restore keep this transform and source from reaching later
// drawing.
bool PdfWriter::paintSurface(cairo_surface_t* image, int width, int height, const Rect& rect) {
    cairo_save(cr_);
    cairo_translate(cr_, rect.x, rect.y);
    cairo_scale(cr_, rect.width / width, rect.height / height);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr_, 0, 0, width, height);
    cairo_fill(cr_);
    cairo_restore(cr_);
    return ok();
}

bool PdfWriter::drawPixels(const PixelBuffer& pixels, const Rect& rect) {
    if (!inPage_ || !ok() || !pixels.data || pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bands < 1 || pixels.bands > 4 || !(rect.width > 0) || !(rect.height > 0))
        return false;
    // Only two- and four-band buffers carry alpha and need ARGB32; RGB24 ignores the top byte, so
    // writing 255 there does nothing.
    const bool alpha = pixels.bands == 2 || pixels.bands == 4;
    cairo_surface_t* image = cairo_image_surface_create(
        alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, pixels.width, pixels.height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    // cairo needs a flush before its pixel data is written directly and mark_dirty afterwards, so
    // that its cached state matches the new pixels.
    cairo_surface_flush(image);
    unsigned char* out = cairo_image_surface_get_data(image);
    const auto outStride = static_cast<std::size_t>(cairo_image_surface_get_stride(image));
    for (int y = 0; y < pixels.height; ++y) {
        const unsigned char* src = pixels.data + static_cast<std::size_t>(y) * pixels.stride;
        auto* dst = reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(y) * outStride);
        for (int x = 0; x < pixels.width; ++x, src += pixels.bands) {
            unsigned r, g, b, a = 255;
            if (pixels.bands <= 2) {
                r = g = b = src[0];
                if (pixels.bands == 2)
                    a = src[1];
            } else {
                r = src[0];
                g = src[1];
                b = src[2];
                if (pixels.bands == 4)
                    a = src[3];
            }
            // Full alpha leaves the components unchanged, so premultiplying is skipped.
            if (alpha && a != 255) {
                r = premultiply(r, a);
                g = premultiply(g, a);
                b = premultiply(b, a);
            }
            // One native-endian 32-bit word per pixel, the layout cairo's formats define; gray was
            // copied into all three channels above.
            dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(image);
    const bool drawn = paintSurface(image, pixels.width, pixels.height, rect);
    cairo_surface_destroy(image);
    return drawn;
}

bool PdfWriter::drawJpeg(std::string_view jpeg, const Rect& rect) {
    if (!inPage_ || !ok() || !(rect.width > 0) || !(rect.height > 0))
        return false;
    const std::optional<JpegInfo> info = readJpegInfo(jpeg);
    if (!info)
        return false;
    // The surface only carries the JPEG: cairo embeds the attached bytes as they are.
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, info->width, info->height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    // cairo keeps mime data attached to the surface and releases it later with the std::free
    // passed below, so the bytes are copied into a malloc'd buffer that outlives the caller's
    // view.
    auto* copy = static_cast<unsigned char*>(std::malloc(jpeg.size()));
    if (!copy) {
        cairo_surface_destroy(image);
        return false;
    }
    std::memcpy(copy, jpeg.data(), jpeg.size());
    if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, copy, jpeg.size(), std::free,
                                    copy) != CAIRO_STATUS_SUCCESS) {
        std::free(copy);
        cairo_surface_destroy(image);
        return false;
    }
    const bool drawn = paintSurface(image, info->width, info->height, rect);
    cairo_surface_destroy(image);
    return drawn;
}

// The context is destroyed before the surface is finished, and finishing writes the rest of the
// document through writeChunk. finished_ stops the destructor from finishing again, and the bytes
// are moved out of the sink.
std::optional<std::string> PdfWriter::finish() {
    if (!ok())
        return std::nullopt;
    endPage();
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    finished_ = true;
    if (sink_.failed || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return std::move(sink_.bytes);
}

} // namespace vrix
