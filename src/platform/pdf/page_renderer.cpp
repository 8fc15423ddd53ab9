/*
 * Renders poppler pages through cairo into a reusable mmap-backed pixel block held by PagePixels,
 * and can repack a drawn bitmap into a three-band image in place. The block is shared through
 * shared_ptr: each cairo surface and each vips image over it holds one heap-allocated reference.
 * That reference is dropped through cairo user data or the vips postclose signal. render reuses
 * the block only when PagePixels holds the sole reference and the block is large enough; otherwise
 * it maps a new one. packedImage expects a bitmap that render just drew into the same PagePixels,
 * because it rewrites that block's bytes.
 */
#include "platform/pdf/page_renderer.h"

#include "platform/pdf/quiet_logs.h"

#include <bit>
#include <cairo.h>
#include <cmath>
#include <poppler.h>
#include <sys/mman.h>

namespace vrix::pdf {

// Pixels mapped straight from the system, so they never sit among the allocator's chunks.
struct PagePixels::Block {
    // MAP_FAILED, not null, marks a failed mapping, so the destructor and ok test against it.
    void* pixels = MAP_FAILED;
    std::size_t size = 0;

    explicit Block(std::size_t bytes) : size(bytes) {
        pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~Block() {
        if (pixels != MAP_FAILED) {
            ::munmap(pixels, size);
        }
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    bool ok() const { return pixels != MAP_FAILED; }
};

namespace {

using PixelBuffer = PagePixels::Block;

// Each surface over a buffer holds a reference to it, dropped when cairo destroys the surface.
const cairo_user_data_key_t bufferKey{};

// Deletes the heap-held shared_ptr handed to cairo or vips; the block is unmapped once the last
// surface, image and PagePixels let go of it.
void dropBufferReference(void* reference) {
    delete static_cast<std::shared_ptr<PixelBuffer>*>(reference);
}

void dropBufferOnClose(VipsImage*, gpointer reference) {
    dropBufferReference(reference);
}

static_assert(std::endian::native == std::endian::little, "page bitmaps are read as BGRX");

} // namespace

struct PageRenderer::Impl {
    PopplerDocument* document = nullptr;

    ~Impl() {
        if (document) {
            g_object_unref(document);
        }
    }

    // Returns a new page reference that the caller must unref, or null for an index outside 0 to
    // page count minus one.
    PopplerPage* page(int index) const {
        if (index < 0 || index >= poppler_document_get_n_pages(document)) {
            return nullptr;
        }
        return poppler_document_get_page(document, index);
    }
};

PageRenderer::PageRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PageRenderer::~PageRenderer() = default;

std::unique_ptr<PageRenderer> PageRenderer::open(const std::filesystem::path& file) {
    silencePdfLibraries();
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec);
    if (ec) {
        return nullptr;
    }
    // poppler opens files by URI, which needs the absolute path made above.
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    if (!uri) {
        return nullptr;
    }
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, nullptr);
    g_free(uri);
    if (!document) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->document = document;
    return std::unique_ptr<PageRenderer>(new PageRenderer(std::move(impl)));
}

int PageRenderer::pageCount() const {
    return poppler_document_get_n_pages(impl_->document);
}

std::optional<std::pair<double, double>> PageRenderer::displaySize(int index) const {
    PopplerPage* page = impl_->page(index);
    if (!page) {
        return std::nullopt;
    }
    double width = 0;
    double height = 0;
    poppler_page_get_size(page, &width, &height);
    g_object_unref(page);
    return std::make_pair(width, height);
}

std::optional<PageBitmap> PageRenderer::render(int index, double scale, int width, int height,
                                               PagePixels& pixels) {
    if (!PageBitmap::fits(width, height) || !(scale > 0) || !std::isfinite(scale)) {
        return std::nullopt;
    }
    PopplerPage* page = impl_->page(index);
    if (!page) {
        return std::nullopt;
    }
    // RGB24 uses four bytes a pixel, so for a 100 x 50 page the stride is 400 and the block needs
    // 20000 bytes.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // Memory still referenced by a live bitmap is left to it; new memory is mapped instead.
    auto& block = pixels.block_;
    // A use count above one means a live bitmap or image still reads this block, and drawing into
    // it would overwrite its pixels. A block smaller than needed is replaced rather than grown.
    // The reset comes first so an unshared old mapping is gone before the new one is made.
    if (stride <= 0 || !block || block.use_count() > 1 || block->size < bytes) {
        block.reset();
        auto fresh = std::make_shared<PixelBuffer>(bytes);
        if (stride <= 0 || !fresh->ok()) {
            g_object_unref(page);
            return std::nullopt;
        }
        block = std::move(fresh);
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(block->pixels), CAIRO_FORMAT_RGB24, width, height, stride);
    // From here the bitmap owns the surface, so every later return releases it.
    PageBitmap bitmap(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        g_object_unref(page);
        return std::nullopt;
    }
    // This reference keeps the block mapped for as long as the surface lives, even if PagePixels
    // moves on to another block.
    auto* reference = new std::shared_ptr<PixelBuffer>(block);
    if (cairo_surface_set_user_data(surface, &bufferKey, reference, dropBufferReference) !=
        CAIRO_STATUS_SUCCESS) {
        delete reference;
        g_object_unref(page);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(surface);
    // The page is painted white before scaling so transparent areas come out white; a scale of 2
    // draws a 612-point-wide page across 1224 pixels.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    poppler_page_render(page, cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // The flush makes all of cairo's drawing visible in the block before anyone reads it.
    cairo_surface_flush(surface);
    g_object_unref(page);
    if (!drawn) {
        return std::nullopt;
    }
    return bitmap;
}

std::optional<Image> PageRenderer::renderImage(int index, double scale, int width, int height,
                                               PagePixels& pixels) {
    auto bitmap = render(index, scale, width, height, pixels);
    if (!bitmap) {
        return std::nullopt;
    }
    return packedImage(std::move(*bitmap), pixels);
}

std::optional<Image> PageRenderer::packedImage(PageBitmap&& drawn, PagePixels& pixels) {
    // The bitmap is released when this returns, once the image holds the pixel memory.
    PageBitmap bitmap(std::move(drawn));
    const int width = bitmap.width();
    const int height = bitmap.height();
    // Only a bitmap over the current block, packed at four bytes a pixel, can be repacked;
    // anything else is refused before a byte changes.
    if (!pixels.block_ || bitmap.data() != pixels.block_->pixels || width < 1 || height < 1 ||
        bitmap.stride() != width * 4) {
        return std::nullopt;
    }
    initializeImaging();
    // Blue, green, red, unused in memory becomes red, green, blue, in place: each pixel is read
    // before anything is written over it, and is written no later in the buffer than it was.
    auto* bytes = static_cast<unsigned char*>(pixels.block_->pixels);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // For pixel 2 the loop reads bytes 8, 9 and 10 and writes 6, 7 and 8; byte 8 was already read,
    // and the next read starts at 12.
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char blue = bytes[4 * i];
        const unsigned char green = bytes[4 * i + 1];
        const unsigned char red = bytes[4 * i + 2];
        bytes[3 * i] = red;
        bytes[3 * i + 1] = green;
        bytes[3 * i + 2] = blue;
    }
    VipsImage* wrapped =
        vips_image_new_from_memory(bytes, count * 3, width, height, 3, VIPS_FORMAT_UCHAR);
    if (!wrapped) {
        vips_error_clear();
        return std::nullopt;
    }
    // The bitmap goes now; the image holds the buffer from here on.
    auto* reference = new std::shared_ptr<PixelBuffer>(pixels.block_);
    g_signal_connect(wrapped, "postclose", G_CALLBACK(dropBufferOnClose), reference);
    try {
        vips::VImage rgb(wrapped); // takes the reference
        return Image(
            rgb.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace vrix::pdf
