/*
 * Turns a source image file into encoded bytes in a chosen format, then writes them in one atomic
 * step. loadImage decodes the first image at the size the resize options ask for, trying a
 * thumbnail before a full decode, and turns it grey when asked. addImage applies the profile and
 * metadata policy, flattens the image for formats without alpha, and hands the pixels to an
 * ImageDestination. encodeImage wraps addImage in a search over quality and then over scale to
 * meet a byte budget. convertedImage chooses between a single straight encode and that search, and
 * both zaduravOmage overloads write its complete result.
 */
#include "engine/image_pipeline.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "platform/image/image_source.h"
#include "platform/lifetime/stop_signal.h"

#include <algorithm>
#include <cmath>

namespace vrix {

namespace fs = std::filesystem;

namespace {

// Requested quality is clamped into [0.3, 1.0]; the floor is also the second quality tried in each
// pass.
constexpr double qualityFloor = 0.3;
constexpr double qualityCeiling = 1.0;
// At most 8 image sizes are tried: the loaded size plus up to 7 downscales.
constexpr int maxPasses = 8;
// Six halvings of the quality interval: with q = 1.0 the 0.7-wide gap narrows to about 0.011.
constexpr int bisectionSteps = 6;
// Each downscale keeps between 35% and 90% of each side, whatever the size ratio suggests.
constexpr double minShrink = 0.35;
constexpr double maxShrink = 0.9;
// The search stops shrinking once either side would fall below 48 pixels.
constexpr int smallestSide = 48;
constexpr long long loaderFloor = 16;

// The longest side to load at, never above the source's own, so nothing is upscaled. With
// percentage 25 and longest 4000: 4000*25 = 100000 is not below 1600, so the target is 1000. With
// longest 50: 1250 < 1600, so the target is loaderFloor (16), then min(50, 16) = 16. The 1600 test
// is scaled < 16 written without the division.
long long targetSize(long long longest, const ImageOptions& options) {
    switch (options.resizeMode) {
    case ResizeMode::none:
        return longest;
    case ResizeMode::longestSide:
        // A maxSide below 16 still loads at 16 pixels, and a source smaller than that stays at its
        // own size.
        return std::min(longest, std::max<long long>(options.maxSide, loaderFloor));
    case ResizeMode::percentage: {
        const long long p = std::clamp(options.percentage, 1, 100);
        const long long scaled = longest * p < 1600 ? loaderFloor : longest * p / 100;
        return std::min(longest, scaled);
    }
    }
    // Reached only for a resizeMode value outside the listed cases.
    return longest;
}

// The image with the colour profile the metadata policy lets it carry. Removing all metadata
// keeps the colours without keeping anything the profile's maker wrote: a standard space's
// profile (Display P3, Adobe RGB, ProPhoto RGB) is replaced by our own of that space, the same
// bytes for every photo; any other (a camera's, a scanner's or a display's own, which may name
// the device or single it out) goes, the pixels converted to sRGB first. An sRGB profile goes
// without a transform.
Image withProfileKept(const Image& image, const ImageOptions& options) {
    const auto& profile = image.profile();
    if (options.metadata != MetadataMode::removeAll || !profile)
        return image;
    if (auto standard = ColourProfile::standardProfile(profile->standard()))
        return Image(image.vips(), std::move(standard));
    // A failed conversion to sRGB is reported as a write failure, because it happens while the
    // output is being produced.
    try {
        return inSrgb(image);
    } catch (const ImageError&) {
        throw ConversionError::cannotWrite();
    }
}

} // namespace

LoadedImage loadImage(const fs::path& source, const ImageOptions& options) {
    const auto opened = ImageSource::open(source);
    // A source that opens but holds no image is treated the same as one that cannot be opened.
    if (!opened || opened->count() < 1)
        throw ConversionError::cannotRead();

    LoadedImage loaded;
    loaded.properties = opened->properties();
    loaded.sourceProfile = opened->profile();
    const long long longest = std::max(loaded.properties.pixelWidth, loaded.properties.pixelHeight);
    const long long target = targetSize(longest, options);

    // The thumbnail path is used only for a positive target. A source reporting zero dimensions,
    // or a failed thumbnail, falls back to decoding at full size.
    std::optional<Image> image;
    if (target > 0)
        image = opened->thumbnail(static_cast<int>(target));
    if (!image)
        image = opened->decodeFull();
    if (!image)
        throw ConversionError::cannotRead();

    // If the grey redraw fails, the colour image is kept without an error.
    if (options.grayscale)
        if (auto grey = redrawOverBackground(*image, options.background, BitmapSpace::gray))
            image = std::move(grey);
    loaded.image = std::move(*image);
    return loaded;
}

std::optional<Image> redrawOverBackground(const Image& image, BackgroundColor background,
                                          BitmapSpace space) {
    // White maps to 255 in every channel; any other background maps to 0.
    return drawnOver(image, background == BackgroundColor::white ? 255 : 0, space);
}

std::optional<ImageType> imageType(OutputFormat format) {
    switch (format) {
    case OutputFormat::png:
        return ImageType::png;
    case OutputFormat::jpeg:
        return ImageType::jpeg;
    case OutputFormat::heic:
        return ImageType::heic;
    case OutputFormat::tiff:
        return ImageType::tiff;
    case OutputFormat::gif:
        return ImageType::gif;
    case OutputFormat::bmp:
        return ImageType::bmp;
    // Formats that are not still images map to nothing; callers turn that into formatUnavailable.
    default:
        return std::nullopt;
    }
}

void addImage(const Image& image, ImageDestination& destination, OutputFormat format,
              const ImageOptions& options, const ImageProperties* sourceProperties,
              double quality) {
    Image pixels = withProfileKept(image, options);
    // Runs after the profile step, so flattening works on pixels that already carry the kept
    // profile.
    if (needsOpaqueBackground(format) && pixels.hasAlpha())
        if (auto flat = redrawOverBackground(pixels, options.background, BitmapSpace::rgb))
            pixels = std::move(*flat);

    ImageProperties written;
    // Source metadata is copied only when a source is given and the policy is not removeAll.
    // Otherwise only orientation is written.
    if (sourceProperties != nullptr && options.metadata != MetadataMode::removeAll) {
        written.exif = sourceProperties->exif;
        written.tiff = sourceProperties->tiff;
        written.iptc = sourceProperties->iptc;
        written.gps = sourceProperties->gps;
        if (options.metadata == MetadataMode::removeLocation)
            written.gps.reset();
        // The TIFF orientation is set to 1 and the EXIF pixel dimensions are dropped. This stops
        // source values from contradicting the upright, possibly resized pixels.
        if (written.tiff)
            written.tiff->setInteger("Exif.Image.Orientation", 1);
        if (written.exif) {
            written.exif->remove("Exif.Photo.PixelXDimension");
            written.exif->remove("Exif.Photo.PixelYDimension");
        }
    }
    // The pixels are upright whatever the source said.
    written.orientation = 1;

    std::optional<double> lossy;
    // Only formats that support quality receive one; the others are encoded with none.
    if (supportsQuality(format))
        lossy = quality;
    destination.addImage(pixels, std::move(written), lossy);
}

std::optional<Image> scaledImage(const Image& image, double factor) {
    // The negated test also rejects a NaN factor. Each side is rounded and then kept at least 1:
    // 1000x3 at 0.1 gives 100x1.
    if (image.isNull() || !(factor > 0))
        return std::nullopt;
    const auto side = [factor](int length) {
        return static_cast<int>(std::max(1.0, std::round(length * factor)));
    };
    return redrawn(image, side(image.width()), side(image.height()));
}

ImageDestination openDestination(ImageType type, OutputFormat format) {
    try {
        return ImageDestination(type);
    } catch (const EncoderUnavailable&) {
        throw ConversionError::formatUnavailable(format);
    }
}

std::string encodeImage(const Image& image, OutputFormat format, const ImageOptions& options,
                        const ImageProperties* properties, long long byteBudget,
                        EncodeStats* stats) {
    const auto type = imageType(format);
    if (!type)
        throw ConversionError::formatUnavailable(format);
    EncodeStats local;
    // The stats are reset even when the caller supplied them, so they count this call only.
    EncodeStats& counted = stats != nullptr ? *stats : local;
    counted = {};

    // Converted once here, not at every attempt.
    Image current = withProfileKept(image, options);
    // Every attempt uses a fresh destination and a full encode; the stop check before each one
    // bounds how long a quit waits.
    const auto attempt = [&](double quality) {
        // Each attempt is a whole encode: a quit is heard between two of them.
        throwIfStopped();
        ImageDestination destination = openDestination(*type, format);
        addImage(current, destination, format, options, properties, quality);
        ++counted.attempts;
        try {
            return destination.finalize();
        } catch (const EncoderUnavailable&) {
            throw ConversionError::formatUnavailable(format);
        } catch (const ImageError&) {
            throw ConversionError::cannotWrite();
        }
    };
    const auto fits = [byteBudget](const std::string& bytes) {
        return static_cast<long long>(bytes.size()) <= byteBudget;
    };

    const double q = std::clamp(options.quality, qualityFloor, qualityCeiling);
    std::optional<std::string> best;
    // Each pass encodes one image size. A lossy pass makes up to 8 encodes (q, the floor, then 6
    // bisection steps); other formats make 1.
    for (int pass = 1;; ++pass) {
        counted.passes = pass;
        std::string last;
        if (supportsQuality(format)) {
            last = attempt(q);
            if (fits(last))
                return last;
            last = attempt(qualityFloor);
            // The bisection starts from the floor's fitting bytes and replaces them only with
            // later bytes that also fit, so the returned bytes are always within budget.
            if (fits(last)) {
                double low = qualityFloor;
                double high = q;
                std::string fitting = std::move(last);
                for (int step = 0; step < bisectionSteps; ++step) {
                    const double mid = (high + low) * 0.5;
                    std::string bytes = attempt(mid);
                    if (fits(bytes)) {
                        fitting = std::move(bytes);
                        low = mid;
                    } else {
                        high = mid;
                    }
                }
                return fitting;
            }
        } else {
            last = attempt(1.0);
            if (fits(last))
                return last;
        }

        // An empty encode counts as 1 byte so the next ratio never divides by zero.
        const double lastSize = last.empty() ? 1.0 : static_cast<double>(last.size());
        // best keeps the smallest bytes of any pass, which are returned when no pass fits.
        if (!best || last.size() < best->size())
            best = std::move(last);
        if (pass == maxPasses)
            break;

        // Byte size grows roughly with area, so sides shrink by the square root of budget over
        // size, times 0.95 as a margin. A 500000 budget against 2000000 bytes gives 0.475; against
        // 1900000 bytes the result would be 0.926, clamped to 0.9.
        const double factor = std::clamp(
            0.95 * std::sqrt(static_cast<double>(byteBudget) / lastSize), minShrink, maxShrink);
        auto next = scaledImage(current, factor);
        // When a further downscale would fail or drop below 48 pixels, the search stops and
        // returns best.
        if (!next || next->width() < smallestSide || next->height() < smallestSide)
            break;
        current = std::move(*next);
    }
    if (!best)
        throw ConversionError::cannotWrite();
    return *best;
}

namespace {

// The converted image's bytes, made in memory: nothing reaches an output location unless
// they are whole, and a file already there (the overwrite policy) stays until then.
std::string convertedImage(const fs::path& source, OutputFormat format,
                           const ImageOptions& options) {
    const LoadedImage loaded = loadImage(source, options);

    // With no size limit, the image is encoded once at options.quality as given, with no clamping
    // and no search.
    if (!options.sizeLimitActive()) {
        const auto type = imageType(format);
        // A format lacking either an encoder type or a utType is reported as unavailable before
        // anything is encoded.
        if (!type || !utType(format))
            throw ConversionError::formatUnavailable(format);
        ImageDestination destination = openDestination(*type, format);
        addImage(loaded.image, destination, format, options, &loaded.properties, options.quality);
        try {
            return destination.finalize();
        } catch (const EncoderUnavailable&) {
            throw ConversionError::formatUnavailable(format);
        } catch (const ImageError&) {
            throw ConversionError::cannotWrite();
        }
    }
    return encodeImage(loaded.image, format, options, &loaded.properties, options.byteBudget());
}

} // namespace

void zaduravOmage(const fs::path& source, const fs::path& output, OutputFormat format,
                  const ImageOptions& options) {
    // The bytes are complete before the write starts, so a conversion error leaves the output
    // location untouched.
    writeFileAtomically(output, convertedImage(source, format, options));
}

fs::path zaduravOmage(const fs::path& source, OutputTarget& output, OutputFormat format,
                      const ImageOptions& options) {
    // Returns the path that writeFileAtomically reports for the output's reserved place.
    return writeFileAtomically(output, convertedImage(source, format, options));
}

} // namespace vrix
