#include "platform/image/colour_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <lcms2.h>
#include <limits>

namespace vrix {

namespace {

void silent(cmsContext, cmsUInt32Number, const char*) {}

// One context for every thread (lcms2 contexts may be shared), whose errors about damaged
// profiles stay off the terminal: such a profile is simply not used.
cmsContext quietContext() {
    static const cmsContext context = [] {
        const cmsContext made = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(made, silent);
        return made;
    }();
    return context;
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

// A tone curve's departure from sRGB's, worst over evenly spaced inputs; infinity when absent.
double curveDistance(const cmsToneCurve* curve, const cmsToneCurve* reference) {
    if (curve == nullptr)
        return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (int step = 0; step <= 32; ++step) {
        const float x = static_cast<float>(step) / 32.0f;
        worst =
            std::max(worst, static_cast<double>(std::fabs(cmsEvalToneCurveFloat(curve, x) -
                                                          cmsEvalToneCurveFloat(reference, x))));
    }
    return worst;
}

struct SrgbReference {
    std::array<cmsCIEXYZ, 3> colorants{};
    cmsToneCurve* curve = nullptr; // shared by the three channels; lives as long as the process
};

const SrgbReference& srgbReference() {
    static const SrgbReference reference = [] {
        SrgbReference made;
        const ProfileHandle srgb(cmsCreate_sRGBProfileTHR(quietContext()));
        const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                         cmsSigBlueColorantTag};
        for (int i = 0; i < 3; ++i)
            made.colorants[static_cast<std::size_t>(i)] =
                *static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tags[i]));
        made.curve = cmsDupToneCurve(
            static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), cmsSigRedTRCTag)));
        return made;
    }();
    return reference;
}

// Within these, an 8-bit pixel converted from the profile to sRGB would move by less than one
// step, so converting buys nothing.
constexpr double colorantTolerance = 0.002;
constexpr double curveTolerance = 1.0 / 255.0;

bool rgbIsSrgb(void* profile) {
    if (!cmsIsMatrixShaper(profile))
        return false;
    const SrgbReference& reference = srgbReference();
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int i = 0; i < 3; ++i) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorants[i]));
        const cmsCIEXYZ& wanted = reference.colorants[static_cast<std::size_t>(i)];
        if (xyz == nullptr || std::fabs(xyz->X - wanted.X) > colorantTolerance ||
            std::fabs(xyz->Y - wanted.Y) > colorantTolerance ||
            std::fabs(xyz->Z - wanted.Z) > colorantTolerance)
            return false;
        if (curveDistance(static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[i])),
                          reference.curve) > curveTolerance)
            return false;
    }
    return true;
}

bool greyIsSrgb(void* profile) {
    return curveDistance(static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigGrayTRCTag)),
                         srgbReference().curve) <= curveTolerance;
}

bool identifiesNoDevice(void* profile) {
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    return (kind == cmsSigDisplayClass || kind == cmsSigColorSpaceClass) &&
           cmsGetColorSpace(profile) == cmsSigRgbData && cmsIsMatrixShaper(profile) &&
           cmsGetHeaderModel(profile) == 0 && !cmsIsTag(profile, cmsSigDeviceModelDescTag) &&
           !cmsIsTag(profile, cmsSigDeviceMfgDescTag);
}

// Whether lcms2 can link the profile to sRGB, as every conversion does: a profile that parses
// but cannot be linked (a tag missing or damaged) is treated as absent, so the photo converts as
// it did without one instead of failing. The link is not optimised, which keeps this cheap.
bool convertsToSrgb(void* profile, cmsUInt32Number format) {
    const ProfileHandle srgb(cmsCreate_sRGBProfileTHR(quietContext()));
    const cmsHTRANSFORM transform =
        cmsCreateTransformTHR(quietContext(), profile, format, srgb.get(), TYPE_RGB_8,
                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (transform == nullptr)
        return false;
    cmsDeleteTransform(transform);
    return true;
}

} // namespace

std::shared_ptr<const ColourProfile> ColourProfile::read(const void* data, std::size_t size) {
    if (data == nullptr || size < 132 || size > std::numeric_limits<cmsUInt32Number>::max())
        return nullptr;
    const ProfileHandle profile(
        cmsOpenProfileFromMemTHR(quietContext(), data, static_cast<cmsUInt32Number>(size)));
    if (!profile)
        return nullptr;
    auto made = std::make_shared<ColourProfile>();
    made->bytes_.assign(static_cast<const char*>(data), size);
    cmsUInt32Number format = 0;
    switch (cmsGetColorSpace(profile.get())) {
    case cmsSigRgbData:
        made->space_ = Space::rgb;
        made->srgb_ = rgbIsSrgb(profile.get());
        format = TYPE_RGB_8;
        break;
    case cmsSigGrayData:
        made->space_ = Space::grey;
        made->srgb_ = greyIsSrgb(profile.get());
        format = TYPE_GRAY_8;
        break;
    case cmsSigCmykData:
        made->space_ = Space::cmyk;
        format = TYPE_CMYK_8;
        break;
    default:
        made->space_ = Space::other;
        break;
    }
    if (format != 0 && !made->srgb_ && !convertsToSrgb(profile.get(), format))
        return nullptr;
    made->namesNoDevice_ = identifiesNoDevice(profile.get());
    return made;
}

} // namespace vrix
