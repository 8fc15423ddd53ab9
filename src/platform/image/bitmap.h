#pragma once
// Drawing helpers: an image over a solid background, and an image redrawn at another size.

#include "platform/image/image.h"

#include <optional>

namespace vrix {

enum class BitmapSpace { gray, rgb };

// The image drawn over an opaque grey level (0 black to 255 white) in a bitmap of the given
// space without alpha, same pixel size. An RGB bitmap keeps the image's profile; a grey one is
// made from its sRGB colours. Nothing on failure.
std::optional<Image> drawnOver(const Image& image, int level, BitmapSpace space);

// The image redrawn at width x height with high-quality interpolation, keeping its alpha, in
// sRGB (converted from its profile when it has one). Nothing on failure.
std::optional<Image> redrawn(const Image& image, int width, int height);

} // namespace vrix
