#pragma once
// HEIC through libheif's HEVC encoder, tuned for speed: pixels go in as 4:2:0 already, and
// x265 runs its fastest preset (at the qualities used here the files are no larger).

#include <string>
#include <vips/vips8>

namespace vrix {

// image: 8-bit grey or sRGB, with or without alpha. quality 1 to 100. exif: the Exif block with
// its "Exif\0\0" prefix, or empty. xmp: an XMP packet, or empty. Throws ImageError.
std::string encodeHeic(const vips::VImage& image, int quality, const std::string& exif,
                       const std::string& xmp = {});

} // namespace vrix
