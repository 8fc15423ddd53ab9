#pragma once
// A decoded raster image held by libvips: 8 bits per band, grey or RGB, with or without an
// alpha band (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA). RGB pixels are sRGB unless the image
// carries the colour profile they are in; grey pixels are always on sRGB's tone curve. Images
// made by this layer hold their pixels in memory, so handing one around never decodes its
// source again.

#include "platform/image/colour_profile.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>
#include <vips/vips8>

namespace vrix {

// Initialises libvips and exiv2 once per process (thread-safe; every entry point of this layer
// calls it) and keeps both libraries' warnings off the terminal.
void initializeImaging();

// A failure inside the image layer; the engine turns it into its own errors.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pixels of a libvips image as band-packed rows, valid while the image lives. An image held
// in memory is read in place; any other is computed into memory first. Throws ImageError.
const unsigned char* pixelData(const vips::VImage& image);

class Image {
public:
    Image() = default;
    // profile: the RGB profile the pixels are in, or nothing for sRGB.
    explicit Image(vips::VImage pixels, std::shared_ptr<const ColourProfile> profile = nullptr)
        : pixels_(std::move(pixels)), profile_(std::move(profile)) {}

    // Copies 8-bit interleaved pixels (rowBytes 0 means tightly packed). bands is 1 to 4 as
    // above. Throws ImageError.
    static Image fromPixels(const unsigned char* data, int width, int height, int bands,
                            std::size_t rowBytes = 0);

    bool isNull() const { return pixels_.get_image() == nullptr; }
    int width() const { return pixels_.width(); }
    int height() const { return pixels_.height(); }
    int bands() const { return pixels_.bands(); }
    bool hasAlpha() const { return bands() == 2 || bands() == 4; }
    bool isGray() const { return bands() <= 2; }

    // The pixels, interleaved, bands() bytes each, rows tightly packed. Throws ImageError.
    std::vector<unsigned char> pixels() const;

    const vips::VImage& vips() const { return pixels_; }

    // The profile the RGB pixels are in; nothing when they are sRGB. It may describe sRGB itself
    // (ColourProfile::isSrgb): the source's own profile, kept for outputs that keep the source's
    // pixels.
    const std::shared_ptr<const ColourProfile>& profile() const { return profile_; }
    // True when the pixels need a transform to be sRGB.
    bool needsConversionToSrgb() const { return profile_ && !profile_->isSrgb(); }

private:
    vips::VImage pixels_;
    std::shared_ptr<const ColourProfile> profile_;
};

// The image with sRGB pixels and no profile: converted from its profile (relative colorimetric)
// when it needs it, otherwise the same pixels without the profile. Throws ImageError.
Image inSrgb(const Image& image);

// Pixels converted from a profile to sRGB, relative colorimetric, keeping any alpha band. The
// profile is taken from the given bytes (an RGB, grey or CMYK profile matching the pixels) or,
// when they are empty, is libvips' built-in one of that name ("cmyk"). Throws vips::VError.
vips::VImage transformedToSrgb(const vips::VImage& pixels, const std::string& profileBytes,
                               const char* fallbackProfile = "srgb");

} // namespace vrix
