#include "platform/image/heic_encoder.h"
#include "platform/image/image_destination.h"
#include "support/image_fixtures.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vrix;
using namespace vrix::testing;

namespace {

// Photo-like pixels: smooth light, edges, fine texture and sensor-like noise, so every quality
// step changes what the encoder keeps.
Image photoLikeImage(int width, int height) {
    std::mt19937 generator(11);
    std::normal_distribution<double> noise(0.0, 4.0);
    return makeImage(width, height, 3, [&](int x, int y) {
        const double light = 60 + 120.0 * x / width + 40 * std::sin(y * 0.05);
        const double texture = 25 * std::sin(x * 0.9 + y * 0.4) * std::sin(y * 0.7);
        const double edge = (x / 40 + y / 30) % 2 == 0 ? 30 : -30;
        const auto channel = [&](double base) {
            return static_cast<unsigned char>(std::clamp(base + noise(generator), 0.0, 255.0));
        };
        return std::vector<unsigned char>{channel(light + texture + edge),
                                          channel(0.8 * light + texture),
                                          channel(1.1 * light - 0.5 * texture - edge)};
    });
}

std::string encode(const Image& image, ImageType type, double quality) {
    ImageDestination destination(type);
    destination.addImage(image, ImageProperties{}, quality);
    return destination.finalize();
}

TEST(HeicEncoder, QualityMapsOntoFallingRateFactors) {
    int previous = heicRateFactor(1);
    for (int quality = 2; quality <= 100; ++quality) {
        SCOPED_TRACE(quality);
        const int factor = heicRateFactor(quality);
        EXPECT_LE(factor, previous);
        EXPECT_GE(factor, 0);
        EXPECT_LE(factor, 50);
        previous = factor;
    }
    // Qualities outside 1 to 100 are held at the ends.
    EXPECT_EQ(heicRateFactor(-5), heicRateFactor(1));
    EXPECT_EQ(heicRateFactor(250), heicRateFactor(100));
    // The range the size-limited search bisects (0.3 to 1.0) moves the encoder all along.
    EXPECT_GE(heicRateFactor(30) - heicRateFactor(100), 20);
}

TEST(HeicEncoder, HigherStoredQualityNeverGivesASmallerFile) {
    // Every rate factor that a stored quality of 0.10 to 1.00 reaches, through the destination
    // as a conversion encodes.
    const Image image = photoLikeImage(192, 128);
    std::size_t previous = 0;
    int previousFactor = -1;
    for (int hundredths = 10; hundredths <= 100; ++hundredths) {
        if (heicRateFactor(hundredths) == previousFactor)
            continue;
        previousFactor = heicRateFactor(hundredths);
        const double quality = hundredths / 100.0;
        SCOPED_TRACE(quality);
        const std::string bytes = encode(image, ImageType::heic, quality);
        ASSERT_EQ(bytes.substr(4, 8), "ftypheic");
        EXPECT_GE(bytes.size(), previous);
        previous = bytes.size();
    }
    EXPECT_GT(encode(image, ImageType::heic, 1.0).size(),
              3 * encode(image, ImageType::heic, 0.3).size());
}

TEST(HeicEncoder, FileDescribesItsColours) {
    // The container carries the description of the planes as they were made: sRGB primaries
    // and transfer, the BT.601 matrix, full range; without it viewers guess.
    const std::string bytes = encode(photoLikeImage(64, 48), ImageType::heic, 0.85);
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    ASSERT_EQ(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                         nullptr)
                  .code,
              heif_error_Ok);
    heif_image_handle* rawHandle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &rawHandle).code, heif_error_Ok);
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        rawHandle, heif_image_handle_release);
    ASSERT_EQ(heif_image_handle_get_color_profile_type(handle.get()), heif_color_profile_type_nclx);
    heif_color_profile_nclx* nclx = nullptr;
    ASSERT_EQ(heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code, heif_error_Ok);
    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> profile(
        nclx, heif_nclx_color_profile_free);
    EXPECT_EQ(profile->color_primaries, heif_color_primaries_ITU_R_BT_709_5);
    EXPECT_EQ(profile->transfer_characteristics, heif_transfer_characteristic_IEC_61966_2_1);
    EXPECT_EQ(profile->matrix_coefficients, heif_matrix_coefficients_ITU_R_BT_601_6);
    EXPECT_EQ(profile->full_range_flag, 1);
}

TEST(HeicEncoder, SettingsAreCheckedOnTheEncoderItself) {
    // libheif passes x265 settings through without looking at them; ours are tried on x265, so
    // one it refuses makes HEIC unavailable instead of silently untuned.
    EXPECT_TRUE(x265Takes("aq-mode", "2"));
    EXPECT_FALSE(x265Takes("no-such-setting", "1"));
    EXPECT_FALSE(x265Takes("deblock", "soft"));
    EXPECT_TRUE(heicEncoderUsable());
    EXPECT_TRUE(encoderAvailable(ImageType::heic));
}

} // namespace
