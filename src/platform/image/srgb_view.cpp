#include "platform/image/srgb_view.h"

#include "platform/image/image_source.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace vrix {

namespace {

using vips::VImage;

// The same pixels without any block of the file's metadata: libvips 8.14 leaves a HEIC's blocks
// (profile, Exif, XMP) pointing at memory freed once the file is decoded, and pixels shown in
// sRGB need none of them.
VImage withoutMetadata(const VImage& image) {
    VImage bare = image.copy();
    VipsImage* raw = bare.get_image();
    gchar** fields = vips_image_get_fields(raw);
    for (gchar** field = fields; *field != nullptr; ++field)
        if (vips_image_get_typeof(raw, *field) == VIPS_TYPE_BLOB)
            vips_image_remove(raw, *field);
    g_strfreev(fields);
    return bare;
}

// libvips' thumbnail turns CMYK into RGB without the file's own profile: the pixels are taken
// through it (or the standard CMYK profile) first, from a JPEG decoded at a reduced scale where
// the size allows.
VImage cmykThumbnail(const std::filesystem::path& file, const VImage& header,
                     const ColourProfile* profile, int maxWidth, int maxHeight) {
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
    const VImage shown = cmykToSrgb(VImage::new_from_file(file.c_str(), load), profile);
    return shown.thumbnail_image(
        maxWidth, VImage::option()->set("height", maxHeight)->set("size", VIPS_SIZE_DOWN));
}

// The first image shrunk as it is decoded, in the file's own numbers, 8-bit; grey pixels are
// brought onto sRGB's tone curve through their profile, RGB pixels stay in theirs.
VImage storedThumbnail(const std::filesystem::path& file, int maxWidth, int maxHeight,
                       const ColourProfile* profile) {
    const VImage shrunk = VImage::thumbnail(file.c_str(), maxWidth,
                                            VImage::option()
                                                ->set("height", maxHeight)
                                                ->set("size", VIPS_SIZE_DOWN)
                                                ->set("fail_on", VIPS_FAIL_ON_ERROR));
    return withoutMetadata(normalized(shrunk, profile)).copy_memory();
}

} // namespace

std::optional<Image> srgbThumbnail(const std::filesystem::path& file, int maxWidth, int maxHeight) {
    if (maxWidth < 1 || maxHeight < 1)
        return std::nullopt;
    initializeImaging();
    try {
        // The header alone: the size is checked and the profile read (its bytes copied, as a
        // HEIC's die with its decoder) before any decoding.
        const VImage header = VImage::new_from_file(
            file.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const long long pixels =
            static_cast<long long>(header.width()) * static_cast<long long>(header.height());
        if (pixels < 1 || pixels > ImageSource::maxPixels)
            return std::nullopt;
        const std::shared_ptr<const ColourProfile> profile = embeddedProfile(header);
        if (header.interpretation() == VIPS_INTERPRETATION_CMYK)
            return Image(withoutMetadata(normalized(cmykThumbnail(file, header, profile.get(),
                                                                  maxWidth, maxHeight),
                                                    nullptr))
                             .copy_memory());
        Image stored(storedThumbnail(file, maxWidth, maxHeight, profile.get()));
        if (!profile || profile->space() != ColourProfile::Space::rgb || stored.bands() < 3)
            return stored;
        // The few pixels left after the shrink are converted, as the conversions' scaled
        // outputs are: through the profile's tables, or lcms2 for other kinds of profile.
        try {
            return Image(
                withoutMetadata(inSrgb(Image(stored.vips(), profile)).vips()).copy_memory());
        } catch (const ImageError&) {
            // A profile the transform refuses after all: shown as stored, like a viewer.
            return stored;
        }
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace vrix
