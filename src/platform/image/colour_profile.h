#pragma once
// An embedded ICC colour profile, read once with lcms2: what space it describes, whether its
// numbers are sRGB's already, and whether it names no device.

#include <cstddef>
#include <memory>
#include <string>

namespace vrix {

class ColourProfile {
public:
    enum class Space { rgb, grey, cmyk, other };

    // Nothing when the bytes are not a profile lcms2 can use.
    static std::shared_ptr<const ColourProfile> read(const void* data, std::size_t size);

    const std::string& bytes() const { return bytes_; }
    Space space() const { return space_; }

    // An RGB profile whose primaries and tone curves are sRGB's, or a grey profile with sRGB's
    // tone curve: pixels in it need no conversion to be sRGB.
    bool isSrgb() const { return srgb_; }

    // A matrix-and-curves RGB profile of a display or a colour space (Display P3, Adobe RGB,
    // ProPhoto RGB) that names no device model in its header or its tags: the same profile for
    // every image in that space, so it identifies nobody. Camera and scanner profiles (input
    // class), table-based profiles and any profile naming a device model are not.
    bool namesNoDevice() const { return namesNoDevice_; }

private:
    std::string bytes_;
    Space space_ = Space::other;
    bool srgb_ = false;
    bool namesNoDevice_ = false;
};

} // namespace vrix
