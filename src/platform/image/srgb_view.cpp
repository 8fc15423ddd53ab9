#include "platform/image/srgb_view.h"

#include "platform/image/image_source.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vrix {

namespace {

using vips::VImage;

// Colours whose look tells another profile from sRGB: the primaries and secondaries (where
// gamuts differ most), greys along the tone curve, and a few mixed tones.
constexpr std::array<unsigned char, 3> rgbSamples[] = {
    {0, 0, 0},       {255, 255, 255}, {255, 0, 0},   {0, 255, 0},     {0, 0, 255},
    {255, 255, 0},   {0, 255, 255},   {255, 0, 255}, {16, 16, 16},    {64, 64, 64},
    {128, 128, 128}, {192, 192, 192}, {128, 0, 0},   {0, 128, 0},     {0, 0, 128},
    {200, 80, 40},   {40, 160, 90},   {60, 90, 200}, {230, 200, 150}, {90, 60, 50}};
constexpr unsigned char greySamples[] = {0, 16, 32, 64, 96, 128, 160, 192, 224, 255};

// Levels out of 255 two renderings of sRGB may differ by: the rounding of curves stored as
// tables or as formulas.
constexpr int sameLevels = 2;

enum class ProfileSpace { rgb, grey, cmyk, other };

// The data colour space the ICC header names (bytes 16 to 19); other for anything too short
// to be a profile.
ProfileSpace spaceOf(const void* profile, std::size_t length) {
    if (profile == nullptr || length < 128)
        return ProfileSpace::other;
    const std::string_view space(static_cast<const char*>(profile) + 16, 4);
    if (space == "RGB ")
        return ProfileSpace::rgb;
    if (space == "GRAY")
        return ProfileSpace::grey;
    if (space == "CMYK")
        return ProfileSpace::cmyk;
    return ProfileSpace::other;
}

// The samples tagged with the profile and shown in sRGB; false when the samples come out as
// they went in.
bool samplesChange(const unsigned char* samples, int count, int bands, const void* profile,
                   std::size_t length) {
    VImage tagged =
        VImage::new_from_memory(const_cast<unsigned char*>(samples),
                                static_cast<std::size_t>(count * bands), count, 1, bands,
                                VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", bands == 1 ? VIPS_INTERPRETATION_B_W
                                                                     : VIPS_INTERPRETATION_sRGB));
    vips_image_set_blob_copy(tagged.get_image(), VIPS_META_ICC_NAME, profile, length);
    const VImage shown = tagged
                             .icc_transform("srgb", VImage::option()
                                                        ->set("embedded", true)
                                                        ->set("intent", VIPS_INTENT_RELATIVE)
                                                        ->set("depth", 8))
                             .copy_memory();
    if (shown.bands() < 3 || shown.width() != count || shown.format() != VIPS_FORMAT_UCHAR)
        return true;
    const auto* out = static_cast<const unsigned char*>(shown.data());
    for (int i = 0; i < count; ++i)
        for (int band = 0; band < 3; ++band) {
            const int before = samples[i * bands + (bands == 1 ? 0 : band)];
            const int after = out[i * shown.bands() + band];
            if (std::abs(after - before) > sameLevels)
                return true;
        }
    return false;
}

// The image's own ICC profile when it has one and it fits the image's pixels.
std::optional<std::vector<unsigned char>> profileOf(const VImage& header) {
    if (vips_image_get_typeof(header.get_image(), VIPS_META_ICC_NAME) == 0)
        return std::nullopt;
    const void* data = nullptr;
    std::size_t length = 0;
    if (vips_image_get_blob(header.get_image(), VIPS_META_ICC_NAME, &data, &length) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    const ProfileSpace space = spaceOf(data, length);
    const int bands = header.bands();
    const bool fits =
        (space == ProfileSpace::rgb && bands >= 3) || (space == ProfileSpace::grey && bands <= 2);
    if (!fits)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + length);
}

// 8-bit grey or sRGB, alpha kept, as every image of this layer is.
VImage normalized(VImage image) {
    const VipsInterpretation interpretation = image.interpretation();
    const bool grey =
        interpretation == VIPS_INTERPRETATION_B_W || interpretation == VIPS_INTERPRETATION_GREY16;
    const VipsInterpretation target = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    if (interpretation != target || image.format() != VIPS_FORMAT_UCHAR)
        image = image.colourspace(target);
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    const int wanted = (grey ? 1 : 3) + (image.has_alpha() ? 1 : 0);
    if (image.bands() > wanted)
        image = image.extract_band(0, VImage::option()->set("n", wanted));
    return image;
}

// The picture held in memory. Its pixels are sRGB (or grey) now, so no profile goes with them,
// nor any other block of the file's metadata: libvips 8.14 leaves a HEIC's blocks (profile,
// Exif, XMP) pointing at memory freed once the file is decoded.
Image screenImage(const VImage& image) {
    VImage shown = normalized(image).copy();
    VipsImage* raw = shown.get_image();
    gchar** fields = vips_image_get_fields(raw);
    for (gchar** field = fields; *field != nullptr; ++field)
        if (vips_image_get_typeof(raw, *field) == VIPS_TYPE_BLOB)
            vips_image_remove(raw, *field);
    g_strfreev(fields);
    return Image(shown.copy_memory());
}

// libvips' thumbnail turns CMYK into RGB without the file's own profile: the pixels are taken
// through it (or the standard CMYK profile) first, from a JPEG decoded at a reduced scale where
// the size allows.
VImage cmykThumbnail(const std::filesystem::path& file, const VImage& header, int maxWidth,
                     int maxHeight) {
    auto load =
        VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_ERROR);
    const char* loader = nullptr;
    if (vips_image_get_typeof(header.get_image(), "vips-loader") != 0 &&
        vips_image_get_string(header.get_image(), "vips-loader", &loader) == 0 &&
        loader != nullptr && std::string_view(loader) == "jpegload") {
        // Either way round, as the orientation may turn the image: the larger of the scales.
        const double width = header.width();
        const double height = header.height();
        const double scale = std::max(std::min(maxWidth / width, maxHeight / height),
                                      std::min(maxWidth / height, maxHeight / width));
        int shrink = 1;
        while (shrink < 8 && shrink * 2 * scale <= 1.0)
            shrink *= 2;
        load->set("shrink", shrink);
    }
    const VImage shown = VImage::new_from_file(file.c_str(), load)
                             .icc_transform("srgb", VImage::option()
                                                        ->set("embedded", true)
                                                        ->set("input_profile", "cmyk")
                                                        ->set("intent", VIPS_INTENT_RELATIVE)
                                                        ->set("depth", 8));
    return shown.thumbnail_image(
        maxWidth, VImage::option()->set("height", maxHeight)->set("size", VIPS_SIZE_DOWN));
}

VImage thumbnail(const std::filesystem::path& file, int maxWidth, int maxHeight, bool toSrgb) {
    auto options = VImage::option()
                       ->set("height", maxHeight)
                       ->set("size", VIPS_SIZE_DOWN)
                       ->set("fail_on", VIPS_FAIL_ON_ERROR);
    if (toSrgb)
        options->set("export_profile", "srgb")->set("intent", VIPS_INTENT_RELATIVE);
    return VImage::thumbnail(file.c_str(), maxWidth, options);
}

} // namespace

bool differsFromSrgb(const void* profile, std::size_t length) {
    initializeImaging();
    const ProfileSpace space = spaceOf(profile, length);
    if (space == ProfileSpace::other)
        return false;
    if (space == ProfileSpace::cmyk)
        return true;
    // Trying a profile takes milliseconds, and a batch's photos mostly share a few profiles
    // (every photo from a phone the same one): each is tried once, remembered by a hash of its
    // bytes and its length.
    static std::mutex lock;
    static std::unordered_map<std::size_t, std::pair<std::size_t, bool>> tried;
    const std::size_t key =
        std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(profile), length));
    {
        std::lock_guard guard(lock);
        if (const auto found = tried.find(key);
            found != tried.end() && found->second.first == length)
            return found->second.second;
    }
    bool differs = false;
    try {
        differs = space == ProfileSpace::grey
                      ? samplesChange(greySamples, static_cast<int>(std::size(greySamples)), 1,
                                      profile, length)
                      : samplesChange(rgbSamples[0].data(), static_cast<int>(std::size(rgbSamples)),
                                      3, profile, length);
    } catch (const vips::VError&) {
        // A profile lcms cannot use: the pixels are shown as they are.
        vips_error_clear();
    }
    std::lock_guard guard(lock);
    if (tried.size() >= 64)
        tried.clear();
    tried[key] = {length, differs};
    return differs;
}

std::optional<Image> srgbThumbnail(const std::filesystem::path& file, int maxWidth, int maxHeight) {
    if (maxWidth < 1 || maxHeight < 1)
        return std::nullopt;
    initializeImaging();
    try {
        // The header alone: the size is checked and the profile read before any decoding.
        const VImage header = VImage::new_from_file(
            file.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const long long pixels =
            static_cast<long long>(header.width()) * static_cast<long long>(header.height());
        if (pixels < 1 || pixels > ImageSource::maxPixels)
            return std::nullopt;
        if (header.interpretation() == VIPS_INTERPRETATION_CMYK)
            return screenImage(cmykThumbnail(file, header, maxWidth, maxHeight));
        const auto profile = profileOf(header);
        if (profile && differsFromSrgb(profile->data(), profile->size())) {
            try {
                return screenImage(thumbnail(file, maxWidth, maxHeight, true));
            } catch (const vips::VError&) {
                // A profile the transform refuses after all: shown as stored, like a viewer.
                vips_error_clear();
            }
        }
        return screenImage(thumbnail(file, maxWidth, maxHeight, false));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace vrix
