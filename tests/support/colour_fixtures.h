#pragma once
// Photos tagged with colour profiles, made on the spot, and the colours a colour-managed viewer
// shows for them. Profiles are built in memory with lcms2 (Adobe RGB (1998), Display P3, sRGB,
// grey with a chosen gamma); CMYK uses the SWOP profile Debian's ghostscript installs, or
// libvips' own CMYK profile, the one a CMYK file without a profile is read through. The
// reference colours come from lcms2 directly, transforming every pixel of the source as stored.

// The glib headers under libvips name a field "signals", a keyword in Qt code: Qt's tests
// include this after Qt's headers.
#pragma push_macro("signals")
#undef signals
#include "platform/image/image.h"
#pragma pop_macro("signals")

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <lcms2.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vrix::testing {

using Profile = std::vector<unsigned char>;

inline Profile savedProfile(cmsHPROFILE profile) {
    cmsUInt32Number length = 0;
    cmsSaveProfileToMem(profile, nullptr, &length);
    Profile bytes(length);
    cmsSaveProfileToMem(profile, bytes.data(), &length);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile with a D65 white, the given primaries (CIE xy) and tone curve.
inline Profile rgbProfile(const std::array<double, 6>& primaries, cmsToneCurve* curve) {
    cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE xy{{primaries[0], primaries[1], 1.0},
                       {primaries[2], primaries[3], 1.0},
                       {primaries[4], primaries[5], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile bytes = savedProfile(cmsCreateRGBProfile(&white, &xy, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// sRGB's tone curve: a power of 2.4 with a linear foot.
inline cmsToneCurve* srgbCurve() {
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

inline Profile adobeRgbProfile() {
    return rgbProfile({0.64, 0.33, 0.21, 0.71, 0.15, 0.06}, cmsBuildGamma(nullptr, 563.0 / 256.0));
}

inline Profile displayP3Profile() {
    return rgbProfile({0.680, 0.320, 0.265, 0.690, 0.150, 0.060}, srgbCurve());
}

inline Profile srgbProfile() {
    return savedProfile(cmsCreate_sRGBProfile());
}

inline Profile greyProfile(double gamma) {
    cmsToneCurve* curve = gamma > 0 ? cmsBuildGamma(nullptr, gamma) : srgbCurve();
    Profile bytes = savedProfile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

inline std::optional<Profile> fileProfile(const std::filesystem::path& location) {
    std::ifstream in(location, std::ios::binary);
    if (!in)
        return std::nullopt;
    return Profile(std::istreambuf_iterator<char>(in), {});
}

// The SWOP CMYK profile of Debian's ghostscript; nothing when it is not installed.
inline std::optional<Profile> swopCmykProfile() {
    return fileProfile("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

// The profile libvips attaches to pixels it makes in one of its built-in spaces ("cmyk").
inline Profile builtInProfile(const char* name) {
    initializeImaging();
    const vips::VImage made =
        vips::VImage::black(1, 1, vips::VImage::option()->set("bands", 3))
            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
            .icc_transform(
                name, vips::VImage::option()->set("input_profile", "srgb")->set("embedded", false));
    std::size_t length = 0;
    const void* data = made.get_blob(VIPS_META_ICC_NAME, &length);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return Profile(bytes, bytes + length);
}

// Pixels as stored: 8 bits, bands 1 (grey), 3 (RGB) or 4 (CMYK).
struct Stored {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<unsigned char> pixels;
};

// Vertical stripes of the given colours (each bands long), left to right.
inline Stored stripes(int width, int height,
                      const std::vector<std::vector<unsigned char>>& colours) {
    Stored stored{width, height, static_cast<int>(colours.front().size()), {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& colour = colours[static_cast<std::size_t>(x) * colours.size() /
                                         static_cast<std::size_t>(width)];
            stored.pixels.insert(stored.pixels.end(), colour.begin(), colour.end());
        }
    return stored;
}

// Writes the pixels to a file of the format its name says (JPEGs at quality 95), tagged with
// the profile when there is one and turned by the orientation tag.
inline void writeTagged(const std::filesystem::path& location, const Stored& stored,
                        const std::optional<Profile>& profile, int orientation = 1) {
    initializeImaging();
    const VipsInterpretation interpretation = stored.bands == 1   ? VIPS_INTERPRETATION_B_W
                                              : stored.bands == 4 ? VIPS_INTERPRETATION_CMYK
                                                                  : VIPS_INTERPRETATION_sRGB;
    vips::VImage image = vips::VImage::new_from_memory(
                             const_cast<unsigned char*>(stored.pixels.data()), stored.pixels.size(),
                             stored.width, stored.height, stored.bands, VIPS_FORMAT_UCHAR)
                             .copy(vips::VImage::option()->set("interpretation", interpretation));
    if (profile)
        vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, profile->data(),
                                 profile->size());
    if (orientation != 1)
        image.set(VIPS_META_ORIENTATION, orientation);
    const std::string name = location.string();
    const bool jpeg = location.extension() == ".jpg";
    image.write_to_file(name.c_str(),
                        jpeg ? vips::VImage::option()->set("Q", 95) : vips::VImage::option());
}

using Colour = std::array<double, 3>; // 8-bit sRGB levels, as fractions allowed

inline Colour meanOf(const unsigned char* pixels, std::size_t count, int bands) {
    Colour sum{};
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += pixels[i * static_cast<std::size_t>(bands) + (bands < 3 ? 0 : c)];
    for (double& value : sum)
        value /= static_cast<double>(count);
    return sum;
}

// The mean colour of the file's first image (8-bit, transparency left out) as a colour-managed
// viewer shows it: every pixel as stored, taken through the file's profile (a CMYK file without one
// through libvips' CMYK profile) to sRGB. Without a profile, RGB and grey pixels are sRGB already.
inline Colour colourManagedMean(const std::filesystem::path& location) {
    initializeImaging();
    // The profile is taken from a header that is never decoded: libvips 8.14 frees a HEIC's
    // profile once its pixels are read, even under a copy in memory.
    const vips::VImage header = vips::VImage::new_from_file(
        location.string().c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    std::optional<Profile> profile;
    if (vips_image_get_typeof(header.get_image(), VIPS_META_ICC_NAME) != 0) {
        std::size_t length = 0;
        const auto* data =
            static_cast<const unsigned char*>(header.get_blob(VIPS_META_ICC_NAME, &length));
        profile = Profile(data, data + length);
    } else if (header.interpretation() == VIPS_INTERPRETATION_CMYK) {
        profile = builtInProfile("cmyk");
    }
    vips::VImage stored = vips::VImage::new_from_file(
        location.string().c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    if (stored.has_alpha()) // the colour alone: a viewer shows it over its background
        stored = stored.extract_band(0, vips::VImage::option()->set("n", stored.bands() - 1));
    stored = stored.copy_memory();
    const int bands = stored.bands();
    const std::size_t count =
        static_cast<std::size_t>(stored.width()) * static_cast<std::size_t>(stored.height());
    const auto* pixels = static_cast<const unsigned char*>(stored.data());
    if (!profile)
        return meanOf(pixels, count, bands);
    const cmsUInt32Number inputType = bands == 1   ? TYPE_GRAY_8
                                      : bands == 4 ? TYPE_CMYK_8
                                                   : TYPE_RGB_8;
    cmsHPROFILE input =
        cmsOpenProfileFromMem(profile->data(), static_cast<cmsUInt32Number>(profile->size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(input, inputType, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<unsigned char> shown(count * 3);
    if (transform == nullptr)
        throw std::runtime_error("lcms2 cannot use the profile of " + location.string());
    cmsDoTransform(transform, pixels, shown.data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(transform);
    cmsCloseProfile(input);
    cmsCloseProfile(srgb);
    return meanOf(shown.data(), count, 3);
}

// CIE 1976 ΔE between two sRGB colours (levels 0 to 255), through Lab under D50.
inline double deltaE(const Colour& a, const Colour& b) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const double in[6] = {a[0] / 255, a[1] / 255, a[2] / 255, b[0] / 255, b[1] / 255, b[2] / 255};
    cmsCIELab out[2];
    cmsDoTransform(transform, in, out, 2);
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return cmsDeltaE(&out[0], &out[1]);
}

} // namespace vrix::testing
