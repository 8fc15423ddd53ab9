/*
 * Turns the platform decoders' output (an image, a PDF's first page or a video frame) into plain
 * Pixels. Each path returns empty Pixels rather than throwing when the decoder gives nothing or
 * its image cannot be read.
 */
#include "app/thumbnail_pictures.h"

#include "platform/image/srgb_view.h"
#include "platform/media/video_frame.h"
#include "platform/pdf/page_image.h"
#include "platform/pdf/pdf_document.h"

#include <algorithm>
#include <cmath>

namespace vrix::thumbnail {

namespace {

// An ImageError while reading the size, bands or pixels counts as no picture.
Pixels pixelsOf(const std::optional<Image>& image) {
    if (!image || image->isNull())
        return {};
    try {
        return Pixels{image->width(), image->height(), image->bands(), image->pixels()};
    } catch (const ImageError&) {
        return {};
    }
}

} // namespace

Pixels ofImage(const std::filesystem::path& file, int maxWidth, int maxHeight) {
    return pixelsOf(srgbThumbnail(file, maxWidth, maxHeight));
}

Pixels ofPdfFirstPage(const std::filesystem::path& file, int maxSide) {
    pdf::OpenError error = pdf::OpenError::none;
    const auto document = pdf::PdfDocument::open(file, error);
    if (!document || document->pageCount() < 1 || maxSide < 1)
        return {};
    const auto size = document->displaySize(0);
    if (!size || !(size->first > 0) || !(size->second > 0))
        return {};
    // Fits the longer side to maxSide. A 612 × 792 point page with maxSide 80 gives scale 80/792 ≈
    // 0.101 and a 62 × 80 bitmap.
    const double scale = maxSide / std::max(size->first, size->second);
    const auto side = [&](double points) {
        // Clamped into 1..maxSide, so a very thin page still gets one pixel and rounding never
        // exceeds the bound.
        return std::clamp(static_cast<int>(std::lround(points * scale)), 1, maxSide);
    };
    auto bitmap = document->render(0, scale, side(size->first), side(size->second));
    if (!bitmap)
        return {};
    return pixelsOf(pdf::pageImage(std::move(*bitmap)));
}

Pixels ofVideo(const std::filesystem::path& file, int maxSide) {
    return pixelsOf(media::videoFrame(file, maxSide));
}

} // namespace vrix::thumbnail
