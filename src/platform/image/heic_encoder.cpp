#include "platform/image/heic_encoder.h"

#include "platform/image/image.h"
#include "platform/image/image_destination.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <libheif/heif.h>
#include <memory>
#include <string_view>
#include <x265.h>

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
// The RGB pixels are sRGB, or in the ICC profile given (not empty), which is then written
// beside.
std::unique_ptr<heif_image, ImageDeleter> yuvImage(const unsigned char* pixels, int width,
                                                   int height, int bands, const std::string& icc) {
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
    // With an ICC profile the primaries and the transfer are the profile's: the nclx box then
    // only says how the planes encode RGB.
    nclx->color_primaries =
        icc.empty() ? heif_color_primaries_ITU_R_BT_709_5 : heif_color_primaries_unspecified;
    nclx->transfer_characteristics = icc.empty() ? heif_transfer_characteristic_IEC_61966_2_1
                                                 : heif_transfer_characteristic_unspecified;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    check(heif_image_set_nclx_color_profile(raw, nclx.get()));
    if (!icc.empty())
        check(heif_image_set_raw_color_profile(raw, "prof", icc.data(), icc.size()));
    return image;
}

// The rate factor x265 runs at each stored quality (in hundredths); between two rows it is
// interpolated linearly and rounded, since x265 codes a still image at a whole quantiser step
// anyway. A higher quality never gets a higher rate factor, so the size-limited search can
// bisect over the quality. Measured with bench/heic_quality_bench.cpp on the seven 2560 x 1600
// corpus photos against our JPEG at the same quality: at 0.5 and 0.95 the HEIC's luma SSIM
// against the source is never more than 0.002 below the JPEG's, at 0.85 on six of the seven
// (the seventh, saved at JPEG quality 70, re-encodes to JPEG almost as a copy and falls 0.0026
// short), in files 8 to 77 % smaller. At 0.7, where five of them re-encode to JPEG almost
// losslessly, the row follows the line between 0.5 and 0.85 rather than those copies. 1.0
// comes within 0.0004 of JPEG's SSIM at quality 100 in files over 20 % smaller.
struct RateFactorAnchor {
    int quality;
    int rateFactor;
};
constexpr RateFactorAnchor rateFactorAnchors[] = {
    {1, 50}, {10, 44}, {20, 39}, {30, 35}, {50, 32}, {70, 26}, {85, 22}, {95, 16}, {100, 8},
};

// x265 settings, chosen on the same photos by the bytes each needs for the JPEG's SSIM. libheif
// applies its own defaults after the preset (adaptive quantisation mode 1, psycho-visual
// tuning on); parameters named "x265:..." are applied after those.
//  - Preset "veryfast": for a still image the slower presets differ from it in little that
//    intra coding uses. Against "ultrafast" it codes 8 x 8 blocks, hides sign bits, filters
//    with SAO and adapts the quantisation, for files some 15 % smaller at the same SSIM at two
//    to three times the CPU time (a 12 MP photo took 1.2 s on 8 cores shared with other work).
//  - aq-mode 2 (variance with auto-variance): the rate factor each photo needs for the JPEG's
//    SSIM at 0.85 spreads less from photo to photo (20.6 to 24.7, against 18.2 to 24.3), so
//    one mapping fits them better.
//  - deblock -2:-2: lighter deblocking keeps fine texture, some 2 % smaller at the same SSIM.
//  - Chroma three quantiser steps finer than luma (cbqpoffs, crqpoffs -3): at the luma-tuned
//    rate factors x265 quantised chroma detail away (blue edges, skies), so the SSIM of R, G and
//    B fell up to 0.006 below our JPEG's even with bilinear chroma upsampling. At -3 the worst
//    photo comes within 0.003, for files about 4 % larger. Finer steps buy little more: the
//    rest is the 4:2:0 sampling itself (-6: 8 % larger, -12: 37 % larger, and still short).
//    psy-rd off and aq-mode 1 moved neither figure. 4:4:4 would close the gap but phones'
//    hardware decoders do not open it.
constexpr const char* encoderPreset = "veryfast";
struct X265Setting {
    const char* name;
    const char* value;
};
constexpr X265Setting x265Settings[] = {
    {"aq-mode", "2"},
    {"deblock", "-2:-2"},
    {"cbqpoffs", "-3"},
    {"crqpoffs", "-3"},
};

struct X265ParamDeleter {
    void operator()(x265_param* param) const { x265_param_free(param); }
};

// libheif hands "x265:..." parameters to x265 only when it encodes, and drops any that x265
// refuses; so each is tried on x265 itself first.
bool x265TakesAll() {
    std::unique_ptr<x265_param, X265ParamDeleter> param(x265_param_alloc());
    if (!param)
        return false;
    x265_param_default(param.get()); // alloc leaves the fields unset, free reads them
    if (x265_param_default_preset(param.get(), encoderPreset, nullptr) != 0)
        return false;
    return std::all_of(std::begin(x265Settings), std::end(x265Settings),
                       [&](const X265Setting& setting) {
                           return x265_param_parse(param.get(), setting.name, setting.value) == 0;
                       });
}

// Our settings on libheif's HEVC encoder. An encoder other than x265, or one that refuses a
// setting, would write an untuned HEIC whose quality no longer follows the mapping above: it
// counts as no encoder at all.
void configureEncoder(heif_encoder* encoder, int quality) {
    const auto refuse = [](const std::string& what) {
        throw EncoderUnavailable("HEIC: the HEVC encoder refuses " + what);
    };
    const char* name = heif_encoder_get_name(encoder);
    if (name == nullptr || std::string_view(name).find("x265") == std::string_view::npos)
        refuse("our settings (it is not x265)");
    static const bool takesAll = x265TakesAll();
    if (!takesAll)
        refuse("an x265 setting");
    // libheif's x265 plugin runs rate factor (100 - quality) / 2.
    if (heif_encoder_set_lossy_quality(encoder, 100 - 2 * heicRateFactor(quality)).code !=
        heif_error_Ok)
        refuse("the quality");
    if (heif_encoder_set_parameter_string(encoder, "preset", encoderPreset).code != heif_error_Ok)
        refuse("the preset");
    for (const X265Setting& setting : x265Settings)
        if (heif_encoder_set_parameter_string(
                encoder, (std::string("x265:") + setting.name).c_str(), setting.value)
                .code != heif_error_Ok)
            refuse(setting.name);
}

} // namespace

int heicRateFactor(int quality) {
    quality = std::clamp(quality, 1, 100);
    const RateFactorAnchor* upper = std::begin(rateFactorAnchors);
    while (upper->quality < quality)
        ++upper;
    if (upper == std::begin(rateFactorAnchors))
        return upper->rateFactor;
    const RateFactorAnchor* lower = upper - 1;
    const double share = double(quality - lower->quality) / (upper->quality - lower->quality);
    return static_cast<int>(
        std::lround(lower->rateFactor + share * (upper->rateFactor - lower->rateFactor)));
}

bool heicEncoderUsable() {
    if (heif_have_encoder_for_format(heif_compression_HEVC) == 0)
        return false;
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder)
            .code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    try {
        configureEncoder(encoder.get(), 85);
        return true;
    } catch (const EncoderUnavailable&) {
        return false;
    }
}

bool x265Takes(const char* name, const char* value) {
    std::unique_ptr<x265_param, X265ParamDeleter> param(x265_param_alloc());
    if (!param)
        return false;
    x265_param_default(param.get()); // alloc leaves the fields unset, free reads them
    return x265_param_parse(param.get(), name, value) == 0;
}

std::string encodeHeic(const vips::VImage& image, int quality, const std::string& exif,
                       const std::string& xmp, const std::string& icc) {
    const auto picture =
        yuvImage(pixelData(image), image.width(), image.height(), image.bands(), icc);

    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    std::unique_ptr<heif_encoder, EncoderDeleter> encoder(rawEncoder);
    configureEncoder(encoder.get(), quality);

    std::unique_ptr<heif_encoding_options, OptionsDeleter> options(heif_encoding_options_alloc());
    // Write the colour description (sRGB primaries and transfer, BT.601 full range, as the
    // planes above are made) in the container too, not only in the HEVC stream, so viewers that
    // read only the container do not guess. libheif leaves it out by default for iOS 12, which
    // refused such files; every later system reads them.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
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
