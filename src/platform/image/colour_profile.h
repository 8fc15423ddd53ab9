#pragma once
// An embedded ICC colour profile, read once with lcms2: what space it describes, and whether its
// numbers are those of a standard space (sRGB, Display P3, Adobe RGB, ProPhoto RGB).

#include "platform/image/srgb_conversion.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace vrix {

class ColourProfile {
public:
    enum class Space { rgb, grey, cmyk, other };

    // The standard spaces photos are kept in, recognised by their primaries and tone curves
    // whatever the profile's maker wrote around them. A grey profile on sRGB's tone curve counts
    // as sRGB.
    enum class Standard { none, srgb, displayP3, adobeRgb, proPhotoRgb };

    // Nothing when the bytes are not a profile lcms2 can read and convert to sRGB through.
    static std::shared_ptr<const ColourProfile> read(const void* data, std::size_t size);

    // The profile of a standard RGB space as this program writes it: built with lcms2, the same
    // bytes on every run, naming the space and nothing else. Nothing for none and srgb.
    static std::shared_ptr<const ColourProfile> standardProfile(Standard space);

    const std::string& bytes() const { return bytes_; }
    Space space() const { return space_; }
    Standard standard() const { return standard_; }

    // Pixels in this profile are sRGB's numbers already: they need no conversion.
    bool isSrgb() const { return standard_ == Standard::srgb; }

    // The conversion of this RGB profile's 8-bit pixels to sRGB, made on first use (from any
    // thread); nothing when it is not a matrix-and-curves RGB profile.
    const SrgbConversion* srgbConversion() const;

private:
    std::string bytes_;
    Space space_ = Space::other;
    Standard standard_ = Standard::none;
    mutable std::once_flag conversionMade_;
    mutable std::unique_ptr<const SrgbConversion> conversion_;
    mutable std::shared_ptr<const ColourProfile> shared_; // our own of the standard space
};

} // namespace vrix
