/*
 * Table and spot checks for the frame-size and rotation helpers used on video and GIF output.
 */
#include "platform/media/media_geometry.h"

extern "C" {
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

namespace vrix::media {
namespace {

TEST(MediaGeometry, VideoSizeLimitsTheShortSideOrTheLongSideNeverEnlargingAndStaysEven) {
    const struct {
        FrameSize source;
        int maxShort;
        int maxLong;
        // A limit of zero is not applied; with both limits zero, only the rounding to even sides
        // happens.
        FrameSize expected;
    } cases[] = {
        {{1920, 1080}, 720, 0, {1280, 720}},
        {{1080, 1920}, 720, 0, {720, 1280}}, // portrait: the short side is the line count
        {{3840, 2160}, 1080, 0, {1920, 1080}},
        {{1280, 720}, 1080, 0, {1280, 720}},   // never enlarged
        {{7680, 4320}, 0, 3840, {3840, 2160}}, // 4K: 3840 on the long side
        {{2160, 3840}, 0, 3840, {2160, 3840}},
        {{4000, 3000}, 0, 3840, {3840, 2880}},
        {{1919, 1079}, 0, 0, {1918, 1078}}, // odd sides drop to even
        {{961, 541}, 480, 0, {852, 480}},
        {{1, 1}, 0, 0, {2, 2}},
        {{640, 480}, 480, 0, {640, 480}},
    };
    // Worked case: 961 × 541 limited to 480 lines gives 961 × 480 / 541 ≈ 852.6, which becomes
    // width 852, an even side. 1 × 1 rises to 2 × 2 because sides stay even.
    for (const auto& item : cases) {
        SCOPED_TRACE(std::to_string(item.source.width) + "x" + std::to_string(item.source.height));
        EXPECT_EQ(scaledVideoSize(item.source, item.maxShort, item.maxLong), item.expected);
    }
}

TEST(MediaGeometry, GifSizeKeepsTheAspectAndNeverEnlarges) {
    EXPECT_EQ(gifSize({1920, 1080}, 480), (FrameSize{480, 270}));
    EXPECT_EQ(gifSize({320, 240}, 480), (FrameSize{320, 240}));
    // The limit is on width even for portrait: 1920 × 480 / 1080 ≈ 853.3 gives a height of 853,
    // which is not evened.
    EXPECT_EQ(gifSize({1080, 1920}, 480), (FrameSize{480, 853}));
    // 10 × 100 / 4000 is 0.25, yet the height comes out as 1 rather than 0.
    EXPECT_EQ(gifSize({4000, 10}, 100), (FrameSize{100, 1}));
}

TEST(MediaGeometry, DisplayRotationIsClockwiseQuarterTurns) {
    // No matrix means no rotation.
    EXPECT_EQ(displayRotation(nullptr), 0);
    for (const int degrees : {0, 90, 180, 270}) {
        int32_t matrix[9];
        av_display_rotation_set(matrix, degrees); // clockwise
        EXPECT_EQ(displayRotation(matrix), degrees);
    }
    int32_t nearly[9];
    // An angle close to a quarter turn reads back as the nearest quarter turn.
    av_display_rotation_set(nearly, 89.6);
    EXPECT_EQ(displayRotation(nearly), 90);
}

} // namespace
} // namespace vrix::media
