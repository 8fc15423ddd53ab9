#include "platform/image/colour_profile.h"

#include "platform/image/lcms_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vrix {

namespace {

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

const cmsTagSignature colorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                         cmsSigBlueColorantTag};
const cmsTagSignature curveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

// A standard space as lcms2 builds it: its colorants (adapted to the D50 connection space, as
// profiles store them), its tone curve and, but for sRGB, the profile this program writes.
struct Reference {
    ColourProfile::Standard space = ColourProfile::Standard::none;
    std::array<cmsCIEXYZ, 3> colorants{};
    cmsToneCurve* curve = nullptr; // read-only once made; lives as long as the process
    std::string bytes;             // the profile written for it; empty for sRGB
};

cmsToneCurve* srgbCurve() {
    const double parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(quietLcmsContext(), 4, parameters);
}

// The profile's bytes, with a fixed creation date: the same profile is the same bytes on every
// run, and tells nothing about when a photo was converted.
std::string savedWithFixedDate(void* profile) {
    cmsUInt32Number size = 0;
    std::string bytes;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 36) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
        // Bytes 24 to 35: year, month, day, hours, minutes, seconds, 16 bits each, big-endian.
        constexpr unsigned char date[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        std::copy(std::begin(date), std::end(date), bytes.begin() + 24);
    }
    return bytes;
}

Reference reference(void* profile, ColourProfile::Standard space) {
    Reference made;
    made.space = space;
    for (std::size_t i = 0; i < 3; ++i)
        made.colorants[i] = *static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorantTags[i]));
    made.curve =
        cmsDupToneCurve(static_cast<const cmsToneCurve*>(cmsReadTag(profile, curveTags[0])));
    return made;
}

Reference builtReference(ColourProfile::Standard space, const char* description,
                         const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries,
                         cmsToneCurve* curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const LcmsProfile profile(
        cmsCreateRGBProfileTHR(quietLcmsContext(), &white, &primaries, curves));
    cmsFreeToneCurve(curve);
    cmsMLU* name = cmsMLUalloc(quietLcmsContext(), 1);
    cmsMLUsetASCII(name, "en", "US", description);
    cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, name);
    cmsMLUfree(name);
    Reference made = reference(profile.get(), space);
    made.bytes = savedWithFixedDate(profile.get());
    return made;
}

const std::array<Reference, 4>& references() {
    static const std::array<Reference, 4> table = [] {
        const cmsCIExyY d65{0.3127, 0.3290, 1.0};
        const cmsCIExyY d50{0.3457, 0.3585, 1.0};
        const LcmsProfile srgb(cmsCreate_sRGBProfileTHR(quietLcmsContext()));
        return std::array<Reference, 4>{
            reference(srgb.get(), ColourProfile::Standard::srgb),
            builtReference(ColourProfile::Standard::displayP3, "Display P3", d65,
                           {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, srgbCurve()),
            builtReference(ColourProfile::Standard::adobeRgb, "Adobe RGB (1998)", d65,
                           {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                           cmsBuildGamma(quietLcmsContext(), 563.0 / 256.0)),
            builtReference(ColourProfile::Standard::proPhotoRgb, "ProPhoto RGB", d50,
                           {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}},
                           cmsBuildGamma(quietLcmsContext(), 1.8)),
        };
    }();
    return table;
}

// Within these, an 8-bit pixel converted between the two would move by less than a step.
constexpr double colorantTolerance = 0.002;
constexpr double curveTolerance = 1.0 / 255.0;

bool matches(void* profile, const Reference& wanted) {
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorantTags[i]));
        const cmsCIEXYZ& target = wanted.colorants[i];
        if (xyz == nullptr || std::fabs(xyz->X - target.X) > colorantTolerance ||
            std::fabs(xyz->Y - target.Y) > colorantTolerance ||
            std::fabs(xyz->Z - target.Z) > colorantTolerance)
            return false;
        if (curveDistance(static_cast<const cmsToneCurve*>(cmsReadTag(profile, curveTags[i])),
                          wanted.curve) > curveTolerance)
            return false;
    }
    return true;
}

ColourProfile::Standard rgbStandard(void* profile) {
    if (!cmsIsMatrixShaper(profile))
        return ColourProfile::Standard::none;
    for (const Reference& candidate : references())
        if (matches(profile, candidate))
            return candidate.space;
    return ColourProfile::Standard::none;
}

ColourProfile::Standard greyStandard(void* profile) {
    return curveDistance(static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigGrayTRCTag)),
                         references()[0].curve) <= curveTolerance
               ? ColourProfile::Standard::srgb
               : ColourProfile::Standard::none;
}

// Whether lcms2 can link the profile to sRGB, as every conversion does: a profile that parses
// but cannot be linked (a tag missing or damaged) is treated as absent, so the photo converts as
// it did without one instead of failing. The link is not optimised, which keeps this cheap.
bool convertsToSrgb(void* profile, cmsUInt32Number format) {
    const LcmsProfile srgb(cmsCreate_sRGBProfileTHR(quietLcmsContext()));
    const cmsHTRANSFORM transform =
        cmsCreateTransformTHR(quietLcmsContext(), profile, format, srgb.get(), TYPE_RGB_8,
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
    const LcmsProfile profile(
        cmsOpenProfileFromMemTHR(quietLcmsContext(), data, static_cast<cmsUInt32Number>(size)));
    if (!profile)
        return nullptr;
    auto made = std::make_shared<ColourProfile>();
    made->bytes_.assign(static_cast<const char*>(data), size);
    cmsUInt32Number format = 0;
    switch (cmsGetColorSpace(profile.get())) {
    case cmsSigRgbData:
        made->space_ = Space::rgb;
        made->standard_ = rgbStandard(profile.get());
        format = TYPE_RGB_8;
        break;
    case cmsSigGrayData:
        made->space_ = Space::grey;
        made->standard_ = greyStandard(profile.get());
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
    if (format != 0 && made->standard_ == Standard::none && !convertsToSrgb(profile.get(), format))
        return nullptr;
    return made;
}

std::shared_ptr<const ColourProfile> ColourProfile::standardProfile(Standard space) {
    static const std::array<std::shared_ptr<const ColourProfile>, 4> written = [] {
        std::array<std::shared_ptr<const ColourProfile>, 4> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            const std::string& bytes = references()[i].bytes;
            if (!bytes.empty())
                made[i] = read(bytes.data(), bytes.size());
        }
        return made;
    }();
    for (std::size_t i = 0; i < written.size(); ++i)
        if (references()[i].space == space)
            return written[i];
    return nullptr;
}

const SrgbConversion* ColourProfile::srgbConversion() const {
    std::call_once(conversionMade_, [this] {
        if (space_ != Space::rgb)
            return;
        // A standard space's photos share the conversion of our own profile of that space, made
        // once for the process: the two differ by less than a step, and making one takes
        // milliseconds a photo would otherwise pay each time.
        if (const auto ours = standardProfile(standard_); ours && ours.get() != this) {
            shared_ = ours;
            return;
        }
        conversion_ = SrgbConversion::fromProfile(bytes_);
    });
    return shared_ ? shared_->srgbConversion() : conversion_.get();
}

} // namespace vrix
