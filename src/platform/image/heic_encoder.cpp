#include "platform/image/heic_encoder.h"

#include "platform/image/image.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace vrix {

namespace {

void check(const heif_error& error) {
    if (error.code != heif_error_Ok)
        throw ImageError(std::string("HEIC: ") + (error.message ? error.message : "error"));
}

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct NclxDeleter {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
struct OptionsDeleter {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};

heif_error appendBytes(heif_context*, const void* data, size_t size, void* target) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

std::uint8_t* addPlane(heif_image* image, heif_channel channel, int width, int height,
                       int& stride) {
    check(heif_image_add_plane(image, channel, width, height, 8));
    std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
    if (plane == nullptr)
        throw ImageError("HEIC: no plane");
    return plane;
}

inline std::uint8_t clampByte(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Full-range BT.601 4:2:0 from interleaved 8-bit pixels, the way the nclx box below declares.
std::unique_ptr<heif_image, ImageDeleter> yuvImage(const unsigned char* pixels, int width,
                                                   int height, int bands) {
    heif_image* raw = nullptr;
    check(heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &raw));
    std::unique_ptr<heif_image, ImageDeleter> image(raw);
    const bool grey = bands <= 2;
    const bool alpha = bands == 2 || bands == 4;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    int yStride = 0, cbStride = 0, crStride = 0, aStride = 0;
    std::uint8_t* yPlane = addPlane(raw, heif_channel_Y, width, height, yStride);
    std::uint8_t* cbPlane = addPlane(raw, heif_channel_Cb, chromaWidth, chromaHeight, cbStride);
    std::uint8_t* crPlane = addPlane(raw, heif_channel_Cr, chromaWidth, chromaHeight, crStride);
    std::uint8_t* aPlane =
        alpha ? addPlane(raw, heif_channel_Alpha, width, height, aStride) : nullptr;

    const auto at = [&](int x, int y) {
        return pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                            static_cast<std::size_t>(bands);
    };
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = yPlane + static_cast<std::ptrdiff_t>(y) * yStride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = at(x, y);
            row[x] =
                grey ? p[0]
                     : static_cast<std::uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
            if (aPlane)
                aPlane[static_cast<std::ptrdiff_t>(y) * aStride + x] = p[bands - 1];
        }
    }
    for (int cy = 0; cy < chromaHeight; ++cy) {
        std::uint8_t* cbRow = cbPlane + static_cast<std::ptrdiff_t>(cy) * cbStride;
        std::uint8_t* crRow = crPlane + static_cast<std::ptrdiff_t>(cy) * crStride;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            if (grey) {
                cbRow[cx] = crRow[cx] = 128;
                continue;
            }
            int r = 0, g = 0, b = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = 2 * cx + dx, y = 2 * cy + dy;
                    if (x < width && y < height) {
                        const unsigned char* p = at(x, y);
                        r += p[0];
                        g += p[1];
                        b += p[2];
                        ++n;
                    }
                }
            r = (r + n / 2) / n;
            g = (g + n / 2) / n;
            b = (b + n / 2) / n;
            cbRow[cx] = clampByte((-43 * r - 85 * g + 128 * b + 32768 + 128) >> 8);
            crRow[cx] = clampByte((128 * r - 107 * g - 21 * b + 32768 + 128) >> 8);
        }
    }

    std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(heif_nclx_color_profile_alloc());
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    check(heif_image_set_nclx_color_profile(raw, nclx.get()));
    return image;
}

} // namespace

std::string encodeHeic(const vips::VImage& image, int quality, const std::string& exif,
                       const std::string& xmp) {
    const auto picture = yuvImage(pixelData(image), image.width(), image.height(), image.bands());

    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    check(heif_encoder_set_lossy_quality(encoder.get(), std::clamp(quality, 1, 100)));
    // Several times faster than x265's default at the same quality; the files are no larger.
    heif_encoder_set_parameter_string(encoder.get(), "preset", "ultrafast");

    std::unique_ptr<heif_encoding_options, OptionsDeleter> options(heif_encoding_options_alloc());
    heif_image_handle* rawHandle = nullptr;
    check(heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(),
                                    &rawHandle));
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (!exif.empty())
        check(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(),
                                             static_cast<int>(exif.size())));
    if (!xmp.empty())
        check(heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.data(),
                                            static_cast<int>(xmp.size())));

    std::string bytes;
    heif_writer writer{1, appendBytes};
    check(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}

} // namespace vrix
