/*
 * Starts libvips and exiv2 once per process, turns caller buffers into in-memory images, and gives
 * out pixel memory and copies of it. Conversion to sRGB first tries the profile's cached transform
 * into a buffer that the new image frees when it closes, and otherwise falls back to libvips' ICC
 * transform. Each libvips exception is turned into an ImageError after the libvips error buffer is
 * cleared, so no stale message is left for a later call.
 */
#include "platform/image/image.h"

#include "platform/image/orc_version.h"

#include <cstring>
#include <exiv2/exiv2.hpp>
#include <glib.h>
#include <mutex>
#include <vips/vector.h>

namespace vrix {

namespace {

void discardLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void discardExiv2(int, const char*) {}

} // namespace

void initializeImaging() {
    static std::once_flag once;
    // If the lambda throws, std::call_once leaves the flag unset, so the next call tries the whole
    // start-up again.
    std::call_once(once, [] {
        if (vips_init("vrix") != 0)
            throw ImageError("libvips could not start");
        // With a liborc that frees compiled loops unsafely, concurrent resizes crash the
        // process: run libvips' plain C loops instead. A newer liborc keeps the compiled ones.
        if (!orcFreesCodeSafely(installedOrcVersion()))
            vips_vector_set_enabled(FALSE);
        // Warnings about damaged input are the file's problem, reported as its error; they
        // must never reach the terminal.
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                      G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG |
                                                      G_LOG_LEVEL_CRITICAL),
                          discardLog, nullptr);
        // A batch opens each file once: caching operations would only hold memory.
        vips_cache_set_max(0);

        // exiv2 is muted and given a no-op handler, so its warnings stay off the terminal just as
        // libvips' do.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(discardExiv2);
        // Doing this inside call_once means the XMP parser is set up exactly once, before any
        // encoder needs it.
        Exiv2::XmpParser::initialize();
        // Lets exiv2 open ISO base media files such as HEIF.
        Exiv2::enableBMFF(true);
    });
}

Image Image::fromPixels(const unsigned char* data, int width, int height, int bands,
                        std::size_t rowBytes) {
    initializeImaging();
    // Bands above 4 have no interpretation set below, so they are refused here.
    if (data == nullptr || width < 1 || height < 1 || bands < 1 || bands > 4)
        throw ImageError("bad pixel buffer");
    const std::size_t packed = static_cast<std::size_t>(width) * static_cast<std::size_t>(bands);
    // Example: width 3 and 4 bands give 12 packed bytes; rowBytes 16 takes the padded path below,
    // and each row drops its last 4 bytes.
    if (rowBytes == 0)
        rowBytes = packed;
    if (rowBytes < packed)
        throw ImageError("bad row length");

    std::vector<unsigned char> copy;
    const unsigned char* start = data;
    // Rows are repacked only when padded, since libvips expects one contiguous band-packed block.
    if (rowBytes != packed) {
        copy.resize(packed * static_cast<std::size_t>(height));
        for (int row = 0; row < height; ++row)
            std::memcpy(copy.data() + packed * static_cast<std::size_t>(row),
                        data + rowBytes * static_cast<std::size_t>(row), packed);
        start = copy.data();
    }
    // libvips copies the block, so the local vector may die when this function returns.
    VipsImage* raw = vips_image_new_from_memory_copy(
        start, packed * static_cast<std::size_t>(height), width, height, bands, VIPS_FORMAT_UCHAR);
    if (raw == nullptr) {
        vips_error_clear();
        throw ImageError("cannot copy pixels");
    }
    // STEAL hands the new reference to the VImage, so it is unreferenced exactly once.
    vips::VImage image(raw, vips::STEAL);
    try {
        // One or two bands are grey, three or four are sRGB, as Image expects.
        image = image.copy(vips::VImage::option()->set(
            "interpretation", bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB));
        return Image(image.copy_memory());
    } catch (const vips::VError& error) {
        vips_error_clear();
        throw ImageError(error.what());
    }
}

const unsigned char* pixelData(const vips::VImage& image) {
    if (image.format() != VIPS_FORMAT_UCHAR)
        throw ImageError("pixels are not 8-bit");
    // Returns null when computing the pixels fails, and that case is turned into an ImageError.
    const void* data = vips_image_get_data(image.get_image());
    if (data == nullptr) {
        vips_error_clear();
        throw ImageError("pixels cannot be computed");
    }
    return static_cast<const unsigned char*>(data);
}

vips::VImage transformedToSrgb(const vips::VImage& pixels, const std::string& profileBytes,
                               const char* fallbackProfile) {
    // Working on a copy keeps the ICC blob off the caller's image.
    vips::VImage tagged = pixels.copy();
    const bool embedded = !profileBytes.empty();
    if (embedded)
        vips_image_set_blob_copy(tagged.get_image(), VIPS_META_ICC_NAME, profileBytes.data(),
                                 profileBytes.size());
    // With no bytes, "embedded" is false and fallbackProfile is used instead.
    vips::VImage converted =
        tagged.icc_transform("srgb", vips::VImage::option()
                                         ->set("embedded", embedded)
                                         ->set("input_profile", fallbackProfile)
                                         ->set("intent", VIPS_INTENT_RELATIVE)
                                         ->set("depth", 8));
    // Guards against any format other than 8-bit that the transform returns despite depth 8.
    if (converted.format() != VIPS_FORMAT_UCHAR)
        converted = converted.cast(VIPS_FORMAT_UCHAR);
    return converted;
}

namespace {

void freeBuffer(VipsImage*, gpointer buffer) {
    g_free(buffer);
}

// The pixels converted through the profile's cached transform into a new image held in memory;
// a null image when the transform could not be made.
vips::VImage convertedBy(const vips::VImage& image, const SrgbConversion& conversion) {
    // Example: 100 x 50 RGBA gives 5000 pixels and a 20000-byte buffer.
    const unsigned char* in = pixelData(image);
    const auto count =
        static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    const std::size_t size = count * static_cast<std::size_t>(image.bands());
    auto* buffer = static_cast<unsigned char*>(g_try_malloc(size));
    if (buffer == nullptr)
        throw ImageError("out of memory");
    // A null image tells inSrgb to fall back to libvips' transform.
    if (!conversion.apply(in, buffer, count, image.bands())) {
        g_free(buffer);
        return vips::VImage();
    }
    // libvips does not copy this buffer, so it must outlive the image; the postclose handler below
    // frees it.
    VipsImage* raw = vips_image_new_from_memory(buffer, size, image.width(), image.height(),
                                                image.bands(), VIPS_FORMAT_UCHAR);
    if (raw == nullptr) {
        g_free(buffer);
        vips_error_clear();
        throw ImageError("cannot hold pixels");
    }
    g_signal_connect(raw, "postclose", G_CALLBACK(freeBuffer), buffer);
    raw->Type = VIPS_INTERPRETATION_sRGB;
    return vips::VImage(raw, vips::STEAL);
}

} // namespace

Image inSrgb(const Image& image) {
    // Without a profile the pixels are already sRGB and are returned as they are.
    if (!image.profile())
        return image;
    if (!image.needsConversionToSrgb())
        return Image(image.vips());
    initializeImaging();
    try {
        const SrgbConversion* conversion = image.profile()->srgbConversion();
        // The cached transform is used only for 8-bit RGB or RGBA; grey and other formats go
        // through libvips.
        if (conversion != nullptr && image.bands() >= 3 &&
            image.vips().format() == VIPS_FORMAT_UCHAR)
            if (vips::VImage converted = convertedBy(image.vips(), *conversion);
                converted.get_image() != nullptr)
                return Image(std::move(converted));
        return Image(transformedToSrgb(image.vips(), image.profile()->bytes()).copy_memory());
    } catch (const vips::VError& error) {
        vips_error_clear();
        throw ImageError(error.what());
    }
}

// A null image yields an empty vector. Otherwise libvips' g_malloc'd copy is moved into the vector
// and then freed.
std::vector<unsigned char> Image::pixels() const {
    if (isNull())
        return {};
    std::size_t size = 0;
    void* memory = nullptr;
    try {
        memory = pixels_.write_to_memory(&size);
    } catch (const vips::VError& error) {
        vips_error_clear();
        throw ImageError(error.what());
    }
    const auto* bytes = static_cast<const unsigned char*>(memory);
    std::vector<unsigned char> result(bytes, bytes + size);
    g_free(memory);
    return result;
}

} // namespace vrix
