#pragma once
// HEIC through libheif's HEVC encoder: pixels go in as 4:2:0 already, and the stored quality
// is mapped onto x265's rate factor so that a HEIC looks about as good as our JPEG at the same
// quality in a smaller file (settings and mapping in heic_encoder.cpp).

#include <string>
#include <vips/vips8>

namespace vrix {

// The x265 rate factor (0 best to 50 here) that a quality of 1 to 100 (held there) is encoded
// at; it never rises with the quality.
int heicRateFactor(int quality);

// True when libheif has an HEVC encoder here and it is x265 taking every setting we give it.
bool heicEncoderUsable();

// Whether x265 takes name = value (a setting of its own, without the "x265:" prefix).
bool x265Takes(const char* name, const char* value);

// image: 8-bit grey or RGB, with or without alpha. quality 1 to 100. exif: the Exif block with
// its "Exif\0\0" prefix, or empty. xmp: an XMP packet, or empty. icc: the RGB profile the pixels
// are in, or empty for sRGB. Throws EncoderUnavailable when the encoder refuses one of our
// settings, ImageError on other failures.
std::string encodeHeic(const vips::VImage& image, int quality, const std::string& exif,
                       const std::string& xmp = {}, const std::string& icc = {});

} // namespace vrix
