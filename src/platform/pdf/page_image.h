#pragma once
// A rendered page bitmap as an Image of the image layer, without copying its pixels.

#include "platform/image/image.h"
#include "platform/pdf/page_bitmap.h"

#include <optional>

namespace vrix::pdf {

// An 8-bit sRGB image over the bitmap's pixels; the image owns the bitmap from here on.
// Nothing when the image cannot be made.
std::optional<Image> pageImage(PageBitmap&& bitmap);

} // namespace vrix::pdf
