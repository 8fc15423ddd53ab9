#include "platform/image/heic_encoder.h"
#include "platform/image/image_destination.h"
#include "support/image_fixtures.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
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

} // namespace
