/*
 * Owns at most one cairo image surface and exposes its size, stride and pixels without copying.
 * Moves transfer the pointer with std::exchange and leave the source empty, and an empty bitmap
 * reports zero sizes and null data. takeSurface gives up ownership, after which the caller
 * releases the surface with releaseSurface.
 */
#include "platform/pdf/page_bitmap.h"

#include <cairo.h>
#include <utility>

namespace vrix::pdf {

PageBitmap::PageBitmap(cairo_surface_t* surface) : surface_(surface) {}

PageBitmap::~PageBitmap() {
    releaseSurface(surface_);
}

PageBitmap::PageBitmap(PageBitmap&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)) {}

PageBitmap& PageBitmap::operator=(PageBitmap&& other) noexcept {
    // Without this guard a self-move would destroy the surface before taking it back.
    if (this != &other) {
        releaseSurface(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
    }
    return *this;
}

int PageBitmap::width() const {
    return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}
int PageBitmap::height() const {
    return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}
int PageBitmap::stride() const {
    return surface_ ? cairo_image_surface_get_stride(surface_) : 0;
}

const std::uint8_t* PageBitmap::data() const {
    return surface_ ? cairo_image_surface_get_data(surface_) : nullptr;
}

// Leaves this bitmap empty, so its destructor releases nothing.
cairo_surface_t* PageBitmap::takeSurface() {
    return std::exchange(surface_, nullptr);
}

void PageBitmap::releaseSurface(cairo_surface_t* surface) {
    if (surface) {
        cairo_surface_destroy(surface);
    }
}

} // namespace vrix::pdf
