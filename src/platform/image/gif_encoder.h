#pragma once
// GIF with one global palette of at most 256 colours. The palette comes from libimagequant run
// on a reduced copy; every pixel is then mapped with error diffusion through a cache of nearest
// colours, and cgif writes the LZW stream. Several times faster than quantising and remapping
// the whole image with libimagequant, for the same look.

#include <string>
#include <vips/vips8>

namespace vrix {

// image: 8-bit grey or sRGB, with or without alpha (below half opacity becomes transparent).
// Throws ImageError.
std::string encodeGif(const vips::VImage& image);

} // namespace vrix
