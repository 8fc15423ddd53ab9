#include "platform/image/image_source.h"

#include "platform/image/exiv2_data.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace vrix {

vips::VImage normalized(vips::VImage image, const ColourProfile* profile) {
    const VipsInterpretation interpretation = image.interpretation();
    const bool grey =
        interpretation == VIPS_INTERPRETATION_B_W || interpretation == VIPS_INTERPRETATION_GREY16;
    if (grey && profile != nullptr && profile->space() == ColourProfile::Space::grey &&
        !profile->isSrgb())
        image = transformedToSrgb(image, profile->bytes()).colourspace(VIPS_INTERPRETATION_B_W);
    const VipsInterpretation target = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    if (image.interpretation() != target || image.format() != VIPS_FORMAT_UCHAR)
        image = image.colourspace(target);
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    const int colourBands = grey ? 1 : 3;
    const int wanted = colourBands + (image.has_alpha() ? 1 : 0);
    if (image.bands() > wanted)
        image = image.extract_band(0, vips::VImage::option()->set("n", wanted));
    return image;
}

vips::VImage cmykToSrgb(const vips::VImage& pixels, const ColourProfile* profile) {
    return transformedToSrgb(pixels, profile != nullptr ? profile->bytes() : std::string(), "cmyk");
}

namespace {

// The file's first image decoded in full, streamed from the file, failing on any damage.
vips::VImage streamed(const std::filesystem::path& location) {
    return vips::VImage::new_from_file(location.c_str(), vips::VImage::option()
                                                             ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                                             ->set("fail_on", VIPS_FAIL_ON_ERROR));
}

// The profile and its conversion tables (made on first use) kept for the next photos: a batch's
// photos mostly share a few profiles (every photo from a phone the same one), and reading one and
// making its conversion tables costs more than converting a thumbnail's pixels: over a
// millisecond.
std::shared_ptr<const ColourProfile> cachedProfile(const void* data, std::size_t size) {
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_ptr<const ColourProfile>> read;
    std::string bytes(static_cast<const char*>(data), size);
    {
        std::lock_guard guard(lock);
        if (const auto found = read.find(bytes); found != read.end())
            return found->second;
    }
    auto profile = ColourProfile::read(data, size);
    std::lock_guard guard(lock);
    if (read.size() >= 64)
        read.clear();
    read.emplace(std::move(bytes), profile);
    return profile;
}

// The pixels made, normalized and held in memory; RGB pixels are labelled with rgbProfile.
std::optional<Image> materialized(const std::function<vips::VImage()>& make,
                                  const ColourProfile* sourceProfile,
                                  std::shared_ptr<const ColourProfile> rgbProfile) {
    try {
        vips::VImage pixels = normalized(make(), sourceProfile).copy_memory();
        // The decoder's metadata blocks may live only as long as the decoder (libvips' HEIF
        // loader ties its profile to it): held images keep none of them. The profile travels
        // with the Image, the metadata with the source's properties.
        for (const char* field :
             {VIPS_META_ICC_NAME, VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME})
            vips_image_remove(pixels.get_image(), field);
        if (pixels.bands() < 3)
            rgbProfile.reset();
        return Image(std::move(pixels), std::move(rgbProfile));
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace

std::shared_ptr<const ColourProfile> embeddedProfile(const vips::VImage& header) {
    if (vips_image_get_typeof(header.get_image(), VIPS_META_ICC_NAME) == 0)
        return nullptr;
    const void* data = nullptr;
    std::size_t length = 0;
    if (vips_image_get_blob(header.get_image(), VIPS_META_ICC_NAME, &data, &length) != 0) {
        vips_error_clear();
        return nullptr;
    }
    auto profile = cachedProfile(data, length);
    if (!profile)
        return nullptr;
    const VipsInterpretation interpretation = header.interpretation();
    const bool cmyk = interpretation == VIPS_INTERPRETATION_CMYK;
    const bool grey =
        interpretation == VIPS_INTERPRETATION_B_W || interpretation == VIPS_INTERPRETATION_GREY16;
    const bool rgb =
        interpretation == VIPS_INTERPRETATION_sRGB || interpretation == VIPS_INTERPRETATION_RGB16;
    const bool fits = (cmyk && profile->space() == ColourProfile::Space::cmyk) ||
                      (grey && profile->space() == ColourProfile::Space::grey) ||
                      (rgb && profile->space() == ColourProfile::Space::rgb);
    return fits ? profile : nullptr;
}

namespace {

void readMetadata(const std::filesystem::path& location, ImageProperties& properties) {
    try {
        auto file = Exiv2::ImageFactory::open(location.string());
        if (file.get() == nullptr)
            return;
        file->readMetadata();
        splitMetadata(file->exifData(), file->iptcData(), properties);
    } catch (const std::exception&) {
        // No readable metadata: the image is still converted, without it.
    }
}

// The Exif block the decoder found, for containers whose Exif exiv2 cannot locate (small HEIC
// images are stored as a grid, for instance).
void readDecoderExif(const vips::VImage& header, ImageProperties& properties) {
    if (vips_image_get_typeof(header.get_image(), "exif-data") == 0)
        return;
    const void* data = nullptr;
    std::size_t length = 0;
    if (vips_image_get_blob(header.get_image(), "exif-data", &data, &length) != 0) {
        vips_error_clear();
        return;
    }
    const auto* bytes = static_cast<const Exiv2::byte*>(data);
    if (length >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
        bytes += 6;
        length -= 6;
    }
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, bytes, static_cast<uint32_t>(length));
        ImageProperties found;
        splitMetadata(exif, Exiv2::IptcData(), found);
        properties.exif = std::move(found.exif);
        properties.tiff = std::move(found.tiff);
        properties.gps = std::move(found.gps);
        if (properties.orientation == 0)
            properties.orientation = found.orientation;
    } catch (const std::exception&) {
    }
}

} // namespace

std::optional<ImageSource> ImageSource::open(const std::filesystem::path& location) {
    initializeImaging();
    ImageSource source;
    source.location_ = location;
    try {
        // Reads the header only; the pixels are decoded later, at the size asked for.
        const vips::VImage header = vips::VImage::new_from_file(
            location.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        const long long pixels =
            static_cast<long long>(header.width()) * static_cast<long long>(header.height());
        if (pixels < 1 || pixels > maxPixels)
            return std::nullopt;
        source.properties_.pixelWidth = header.width();
        source.properties_.pixelHeight = header.height();
        int pages = 1;
        if (vips_image_get_typeof(header.get_image(), "n-pages") != 0)
            pages = std::max(1, header.get_int("n-pages"));
        source.count_ = pages;
        source.cmyk_ = header.interpretation() == VIPS_INTERPRETATION_CMYK;
        source.profile_ = embeddedProfile(header);
        readMetadata(location, source.properties_);
        if (!source.properties_.exif && !source.properties_.tiff && !source.properties_.gps)
            readDecoderExif(header, source.properties_);
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
    return source;
}

std::optional<Image> ImageSource::thumbnail(int maxPixelSize) const {
    if (maxPixelSize < 1)
        return std::nullopt;
    const bool scaled = maxPixelSize < std::max(properties_.pixelWidth, properties_.pixelHeight);
    const ColourProfile* profile = profile_.get();
    if (cmyk_) {
        // libvips' thumbnail imports CMYK through its standard profile even when the file
        // carries its own: the pixels are streamed from the file, scaled, converted through
        // their profile, and only then held and turned upright.
        const double factor =
            static_cast<double>(maxPixelSize) /
            std::max(1, std::max(properties_.pixelWidth, properties_.pixelHeight));
        return materialized(
            [&] {
                vips::VImage pixels = streamed(location_);
                if (scaled)
                    pixels = pixels.resize(
                        factor, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
                return cmykToSrgb(pixels, profile).copy_memory().autorot();
            },
            nullptr, nullptr);
    }
    std::optional<Image> image = materialized(
        [&] {
            return vips::VImage::thumbnail(location_.c_str(), maxPixelSize,
                                           vips::VImage::option()
                                               ->set("height", maxPixelSize)
                                               ->set("size", VIPS_SIZE_DOWN)
                                               ->set("fail_on", VIPS_FAIL_ON_ERROR));
        },
        profile, profile_);
    // Scaled pixels are drawn into sRGB, after the shrink so the conversion sees few pixels.
    if (image && scaled) {
        try {
            image = inSrgb(*image);
        } catch (const ImageError&) {
            return std::nullopt;
        }
    }
    return image;
}

std::optional<Image> ImageSource::decodeFull() const {
    const ColourProfile* profile = profile_.get();
    return materialized(
        [&] {
            const vips::VImage pixels = streamed(location_);
            return cmyk_ ? cmykToSrgb(pixels, profile) : pixels;
        },
        cmyk_ ? nullptr : profile, cmyk_ ? nullptr : profile_);
}

} // namespace vrix
