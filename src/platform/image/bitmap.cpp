/*
 * Lays an image over an opaque grey level in a grey or RGB bitmap, or redraws it at another size,
 * always as 8-bit pixels held in memory. Both functions call initializeImaging before any libvips
 * work and wrap that work in one try block, where a libvips VError or an ImageError becomes an
 * empty result instead of escaping.
 */
#include "platform/image/bitmap.h"

#include <cmath>

namespace vrix {

using vips::VImage;

std::optional<Image> drawnOver(const Image& image, int level, BitmapSpace space) {
    if (image.isNull())
        return std::nullopt;
    initializeImaging();
    try {
        std::shared_ptr<const ColourProfile> profile = image.profile();
        VImage pixels = image.vips();
        // For a grey target, a profiled image is first brought to sRGB, so the grey conversion
        // below starts from sRGB numbers; the profile is dropped because the pixels are no longer
        // in it.
        if (space == BitmapSpace::gray && image.needsConversionToSrgb()) {
            pixels = inSrgb(image).vips();
            profile.reset();
        }
        if (image.hasAlpha()) {
            const double l = level;
            // The background needs one value per colour band: one for a grey image, three
            // otherwise, so level 128 gives {128} or {128, 128, 128}.
            pixels = pixels.flatten(
                VImage::option()->set("background", image.isGray() ? std::vector<double>{l}
                                                                   : std::vector<double>{l, l, l}));
        }
        if (space == BitmapSpace::gray && !image.isGray()) {
            pixels = pixels.colourspace(VIPS_INTERPRETATION_B_W);
            profile.reset();
        } else if (space == BitmapSpace::rgb && image.isGray()) {
            pixels = pixels.colourspace(VIPS_INTERPRETATION_sRGB);
        }
        // Deeper formats such as 16-bit are cast down, so the result is always 8 bits per band.
        if (pixels.format() != VIPS_FORMAT_UCHAR)
            pixels = pixels.cast(VIPS_FORMAT_UCHAR);
        // copy_memory renders the whole pipeline now, inside the try, so a libvips failure is
        // caught here rather than when the pixels are first read.
        return Image(pixels.copy_memory(), std::move(profile));
    } catch (const vips::VError&) {
        // libvips keeps its errors in a process-wide buffer; clearing it keeps this failure out of
        // the message of a later one.
        vips_error_clear();
        return std::nullopt;
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

std::optional<Image> redrawn(const Image& image, int width, int height) {
    if (image.isNull() || width < 1 || height < 1)
        return std::nullopt;
    initializeImaging();
    try {
        VImage pixels = image.vips();
        // Separate factors let the aspect ratio change: 400x300 to 200x100 gives 0.5 across and
        // about 0.333 down.
        const double horizontal = static_cast<double>(width) / image.width();
        const double vertical = static_cast<double>(height) / image.height();
        // Colour spread into transparent pixels would bleed at the edges: scale premultiplied.
        const bool alpha = image.hasAlpha();
        if (alpha)
            pixels = pixels.premultiply();
        pixels = pixels.resize(
            horizontal,
            VImage::option()->set("vscale", vertical)->set("kernel", VIPS_KERNEL_LANCZOS3));
        if (alpha)
            pixels = pixels.unpremultiply();
        if (pixels.format() != VIPS_FORMAT_UCHAR)
            pixels = pixels.cast(VIPS_FORMAT_UCHAR);
        // The scale factors can land a pixel off the requested size: pad or trim to it.
        if (pixels.width() != width || pixels.height() != height) {
            // If the result is 199x100 for a wanted 200x100, the embed grows it to 200x100 by
            // repeating the last column, and the extract then cuts exactly 200x100 from the top
            // left.
            pixels = pixels.embed(0, 0, std::max(width, pixels.width()),
                                  std::max(height, pixels.height()),
                                  VImage::option()->set("extend", VIPS_EXTEND_COPY));
            pixels = pixels.extract_area(0, 0, width, height);
        }
        // Scaled pixels are sRGB: converted after the resize, where there are fewer of them.
        return inSrgb(Image(pixels.copy_memory(), image.profile()));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    } catch (const ImageError&) {
        return std::nullopt;
    }
}

} // namespace vrix
