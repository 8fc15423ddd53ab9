#pragma once
// A decoded raster image held by libvips: 8 bits per band, grey or sRGB, with or without an
// alpha band (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA). Images made by this layer hold their
// pixels in memory, so handing one around never decodes its source again.

#include <cstddef>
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
    explicit Image(vips::VImage pixels) : pixels_(std::move(pixels)) {}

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

private:
    vips::VImage pixels_;
};

} // namespace vrix
