#include "platform/image/srgb_conversion.h"

#include "platform/image/lcms_context.h"

#include <algorithm>
#include <limits>

namespace vrix {

namespace {

// The transform of the profile's pixels in the given lcms2 layout to sRGB; nothing when the
// profile is not a matrix-and-curves RGB one lcms2 can link to sRGB. A profile described by a
// lookup table is left to libvips: lcms2 takes some 80 ms to resample one for 8-bit pixels.
void* transformToSrgb(const std::string& bytes, cmsUInt32Number format, cmsUInt32Number flags) {
    const LcmsProfile profile(cmsOpenProfileFromMemTHR(quietLcmsContext(), bytes.data(),
                                                       static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData ||
        !cmsIsMatrixShaper(profile.get()))
        return nullptr;
    const LcmsProfile srgb(cmsCreate_sRGBProfileTHR(quietLcmsContext()));
    return cmsCreateTransformTHR(quietLcmsContext(), profile.get(), format, srgb.get(), format,
                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | flags);
}

} // namespace

std::unique_ptr<const SrgbConversion> SrgbConversion::fromProfile(const std::string& bytes) {
    if (bytes.size() < 132 || bytes.size() > std::numeric_limits<cmsUInt32Number>::max())
        return nullptr;
    auto made = std::unique_ptr<SrgbConversion>(new SrgbConversion());
    made->rgb_ = transformToSrgb(bytes, TYPE_RGB_8, 0);
    if (made->rgb_ == nullptr)
        return nullptr;
    made->bytes_ = bytes;
    return made;
}

SrgbConversion::~SrgbConversion() {
    if (rgb_ != nullptr)
        cmsDeleteTransform(rgb_);
    if (rgba_ != nullptr)
        cmsDeleteTransform(rgba_);
}

bool SrgbConversion::apply(const unsigned char* in, unsigned char* out, std::size_t count,
                           int bands) const {
    void* transform = rgb_;
    if (bands == 4) {
        std::call_once(rgbaMade_, [this] {
            rgba_ = transformToSrgb(bytes_, TYPE_RGBA_8, cmsFLAGS_COPY_ALPHA);
        });
        transform = rgba_;
    }
    if (transform == nullptr || (bands != 3 && bands != 4))
        return false;
    const auto step = static_cast<std::size_t>(bands);
    // lcms2 counts pixels in 32 bits.
    constexpr std::size_t most = std::numeric_limits<cmsUInt32Number>::max();
    while (count > 0) {
        const std::size_t now = std::min(count, most);
        cmsDoTransform(transform, in, out, static_cast<cmsUInt32Number>(now));
        in += now * step;
        out += now * step;
        count -= now;
    }
    return true;
}

} // namespace vrix
