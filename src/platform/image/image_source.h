#pragma once
// An image file opened for reading: how many images it holds, the properties of the first,
// and its first image decoded either at a bounded size (upright) or in full as stored.
//
// Colours: CMYK pixels are converted to sRGB through their profile (libvips' standard CMYK
// profile when they have none) and grey pixels onto sRGB's tone curve through theirs. RGB pixels
// keep the source's profile while they keep its pixel size, and are converted to sRGB when they
// are scaled. Pixels without a profile, or with one that describes sRGB, are never transformed.

#include "platform/image/image.h"
#include "platform/image/image_properties.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vrix {

class ImageSource {
public:
    // Images whose header claims more pixels than this are refused before any decoding.
    static constexpr long long maxPixels = 300'000'000;

    // Nothing when the file cannot be opened, holds no image or claims too many pixels.
    // Reads the header and the metadata only.
    static std::optional<ImageSource> open(const std::filesystem::path& location);

    int count() const { return count_; }
    const ImageProperties& properties() const { return properties_; }

    // The embedded colour profile, when lcms2 can read it and it fits the pixels.
    const std::shared_ptr<const ColourProfile>& profile() const { return profile_; }

    // The first image decoded straight at a size whose longest side is at most maxPixelSize
    // (never enlarged), with the orientation applied, 8-bit. A smaller image is sRGB; one of
    // the source's own size keeps its profile. Nothing on failure.
    std::optional<Image> thumbnail(int maxPixelSize) const;

    // The first image decoded in full as stored, without orientation, keeping its profile.
    // Nothing on failure.
    std::optional<Image> decodeFull() const;

private:
    std::filesystem::path location_;
    int count_ = 0;
    ImageProperties properties_;
    std::shared_ptr<const ColourProfile> profile_;
    bool cmyk_ = false;
};

// The embedded profile of an image's header when lcms2 reads it and it is of the pixels' kind
// (RGB, grey or CMYK): a profile of another space than the pixels' is a damaged file's, and is
// ignored as if absent, as is any profile of pixels stored in another space (Lab, for instance),
// which libvips converts on its own. The profile's bytes are copied: they outlive the decoder.
// A profile read before is shared, with its conversion, rather than read again.
std::shared_ptr<const ColourProfile> embeddedProfile(const vips::VImage& header);

// 8-bit grey or RGB, alpha kept, as every image of this layer is. CMYK pixels arrive converted
// already; grey ones are brought onto sRGB's tone curve through their profile when it is not
// sRGB's. RGB pixels are only relabelled: they stay in their profile.
vips::VImage normalized(vips::VImage image, const ColourProfile* profile);

// CMYK pixels converted to sRGB through their profile, or libvips' standard CMYK profile when
// they have none. Throws vips::VError.
vips::VImage cmykToSrgb(const vips::VImage& pixels, const ColourProfile* profile);

} // namespace vrix
