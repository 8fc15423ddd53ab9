#pragma once
// Pictures for the screen: a file's first image decoded at a bounded size, upright, in the
// colours a colour-managed viewer shows on an sRGB display. The pixels of a photo that carries
// a profile other than sRGB (Adobe RGB, Display P3, a grey or a CMYK profile) are converted
// through that profile to sRGB, CMYK without a profile through the standard CMYK profile, by
// the image pipeline's own means and rule (ColourProfile): photos in sRGB and photos without a
// usable profile are decoded as they are, with no transform.

#include "platform/image/image.h"

#include <filesystem>
#include <optional>

namespace vrix {

// The first image reduced to fit within maxWidth × maxHeight (never enlarged), with the
// orientation applied, 8-bit grey or sRGB, without the file's metadata. Nothing when the file
// cannot be read, claims more pixels than ImageSource::maxPixels, or fails to decode.
std::optional<Image> srgbThumbnail(const std::filesystem::path& file, int maxWidth, int maxHeight);

} // namespace vrix
