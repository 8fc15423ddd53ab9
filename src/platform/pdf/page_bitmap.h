#pragma once
// An opaque 8-bit RGB page bitmap that a PDF page was rendered into. The pixels stay in the
// renderer's own buffer (4 bytes a pixel, blue-green-red-unused in memory), so wrapping them
// for encoding needs no copy.

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace vrix::pdf {

class PageBitmap {
public:
    // Side and area limits: beyond these a page is refused rather than allocated.
    static constexpr long long maxSide = 32767;
    static constexpr long long maxPixels = 1LL << 27; // 512 MiB at 4 bytes a pixel
    static bool fits(long long width, long long height) {
        return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide &&
               width * height <= maxPixels;
    }

    // Takes ownership of an image surface in the RGB24 format.
    explicit PageBitmap(cairo_surface_t* surface);
    ~PageBitmap();
    PageBitmap(PageBitmap&& other) noexcept;
    PageBitmap& operator=(PageBitmap&& other) noexcept;
    PageBitmap(const PageBitmap&) = delete;
    PageBitmap& operator=(const PageBitmap&) = delete;

    int width() const;
    int height() const;
    int stride() const; // bytes per row
    const std::uint8_t* data() const;

    // Hands the surface over to the caller, who must release it with releaseSurface.
    cairo_surface_t* takeSurface();
    static void releaseSurface(cairo_surface_t* surface);

private:
    cairo_surface_t* surface_ = nullptr;
};

} // namespace vrix::pdf
