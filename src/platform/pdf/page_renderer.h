#pragma once
// Renders the pages of one PDF into pixel memory that the caller reuses from page to page. Made
// for long documents rendered on several threads at once (one renderer per thread): a page bitmap
// is megabytes, and allocating and freeing one per page on every thread leaves the allocator
// holding far more memory than is ever in use. PagePixels is mapped outside the allocator, grows
// to the largest page drawn into it and is returned to the system when it goes.
//
// The pixels are the ones PdfDocument::render makes of the same page (same surface format, white
// ground, scale, poppler drawing). One renderer belongs to one thread at a time; renderers of the
// same file on different threads share nothing.

#include "platform/image/image.h"
#include "platform/pdf/page_bitmap.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace vrix::pdf {

// Pixel memory for page bitmaps, kept by a thread and handed to every render it makes. While a
// bitmap or image drawn into it is alive, the next render draws into new memory instead.
class PagePixels {
public:
    struct Block;

private:
    friend class PageRenderer;
    std::shared_ptr<Block> block_;
};

class PageRenderer {
public:
    // Nothing when the file does not open as a PDF (or needs a password).
    static std::unique_ptr<PageRenderer> open(const std::filesystem::path& file);

    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    int pageCount() const;

    // The page's size in points as displayed (crop box, swapped on a quarter turn); nothing when
    // the page cannot be loaded.
    std::optional<std::pair<double, double>> displaySize(int index) const;

    // As PdfDocument::render, into `pixels`.
    std::optional<PageBitmap> render(int index, double scale, int width, int height,
                                     PagePixels& pixels);

    // The same page as an 8-bit sRGB image with the pixels pageImage (page_image.h) makes of the
    // bitmap, packed to three bytes a pixel in place: it is held in memory as it is, so encoding
    // it reads the pixels directly.
    std::optional<Image> renderImage(int index, double scale, int width, int height,
                                     PagePixels& pixels);

    // renderImage in two steps: a bitmap render just drew into `pixels` becomes that image.
    // Nothing when the image cannot be made.
    static std::optional<Image> packedImage(PageBitmap&& bitmap, PagePixels& pixels);

private:
    struct Impl;
    explicit PageRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace vrix::pdf
