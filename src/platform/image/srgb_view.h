#pragma once
// Pictures for the screen: a file's first image decoded at a bounded size, upright, in the
// colours a colour-managed viewer shows on an sRGB display. The pixels of a photo that carries
// a profile other than sRGB (Adobe RGB, Display P3, a grey or a CMYK profile) are converted
// through that profile to sRGB, CMYK without a profile through the standard CMYK profile.
// Photos in sRGB and photos without a profile are decoded as they are, with no transform.

#include "platform/image/image.h"

#include <cstddef>
#include <filesystem>
#include <optional>

namespace vrix {

// The first image reduced to fit within maxWidth × maxHeight (never enlarged), with the
// orientation applied, 8-bit grey or sRGB, without the file's metadata. Nothing when the file
// cannot be read, claims more pixels than ImageSource::maxPixels, or fails to decode.
std::optional<Image> srgbThumbnail(const std::filesystem::path& file, int maxWidth, int maxHeight);

// Whether colours stored under this ICC profile look different once shown in sRGB, so that
// showing them needs a transform: false for sRGB itself and its equivalents (within the
// rounding of 8-bit levels), for bytes that are not a usable profile (shown as they are) and
// for profiles of a space pictures are not shown through (Lab, XYZ). CMYK profiles always differ.
bool differsFromSrgb(const void* profile, std::size_t length);

} // namespace vrix
