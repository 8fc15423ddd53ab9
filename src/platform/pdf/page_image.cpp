/*
 * Wraps a rendered page bitmap's four-byte pixels as a vips image without copying, then builds a
 * three-band sRGB Image by reordering the bands. Once the wrap succeeds, the cairo surface passes
 * from the bitmap to the vips image. The postclose handler releases the surface when vips closes
 * that image.
 */
#include "platform/pdf/page_image.h"

#include <bit>
#include <cairo.h>

namespace vrix::pdf {

namespace {

void releaseOnClose(VipsImage*, gpointer surface) {
    PageBitmap::releaseSurface(static_cast<cairo_surface_t*>(surface));
}

} // namespace

static_assert(std::endian::native == std::endian::little, "page bitmaps are read as BGRX");

std::optional<Image> pageImage(PageBitmap&& bitmap) {
    initializeImaging();
    const int width = bitmap.width();
    const int height = bitmap.height();
    // vips wraps tightly packed rows of four bytes, so a bitmap whose stride has row padding would
    // misread every row after the first; such bitmaps are refused.
    if (width < 1 || height < 1 || bitmap.stride() != width * 4) {
        return std::nullopt;
    }
    const std::size_t size = static_cast<std::size_t>(bitmap.stride()) * height;
    VipsImage* wrapped =
        vips_image_new_from_memory(bitmap.data(), size, width, height, 4, VIPS_FORMAT_UCHAR);
    if (!wrapped) {
        vips_error_clear();
        return std::nullopt;
    }
    // The surface is taken only after the wrap succeeds, so on any earlier failure the bitmap
    // still releases it itself.
    cairo_surface_t* surface = bitmap.takeSurface();
    g_signal_connect(wrapped, "postclose", G_CALLBACK(releaseOnClose), surface);
    try {
        vips::VImage memory(wrapped); // takes the reference
        // Cairo keeps blue, green, red, unused in memory on little-endian machines.
        vips::VImage rgb = vips::VImage::bandjoin(std::vector<vips::VImage>{
            memory.extract_band(2), memory.extract_band(1), memory.extract_band(0)});
        rgb = rgb.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        return Image(rgb);
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace vrix::pdf
