/*
 * Computes output frame sizes and the display rotation without any FFmpeg state beyond reading a
 * display matrix. Video sizes are rounded to even sides, GIF sizes to whole pixels.
 */
#include "platform/media/media_geometry.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>

namespace vrix::media {

namespace {

// Rounds, then drops an odd remainder downward, with 2 as the floor: 1079.6 gives 1080, 1081 gives
// 1080, 1.2 gives 1 then 0 then 2.
int evenSide(double side) {
    long rounded = std::lround(side);
    rounded -= rounded % 2;
    return static_cast<int>(std::max(2L, rounded));
}

} // namespace

// One scale factor serves both sides and starts at 1, so limits only shrink: 3840x2160 with limits
// 1080 and 1920 gives 0.5 both ways, so 1920x1080.
FrameSize scaledVideoSize(FrameSize source, int maxShortSide, int maxLongSide) {
    const double shortSide = std::min(source.width, source.height);
    const double longSide = std::max(source.width, source.height);
    double scale = 1.0;
    if (maxShortSide > 0 && shortSide > maxShortSide)
        scale = std::min(scale, maxShortSide / shortSide);
    if (maxLongSide > 0 && longSide > maxLongSide)
        scale = std::min(scale, maxLongSide / longSide);
    return {evenSide(source.width * scale), evenSide(source.height * scale)};
}

FrameSize gifSize(FrameSize shown, int width) {
    const int outWidth = std::max(1, std::min(width, shown.width));
    const double height = static_cast<double>(shown.height) * outWidth / shown.width;
    return {outWidth, std::max(1, static_cast<int>(std::lround(height)))};
}

int displayRotation(const std::int32_t* matrix) {
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    // Counter-clockwise degrees become clockwise quarters: 90 gives -1, wrapped to 3, so 270; -90
    // gives 1, so 90.
    long quarter = std::lround(-counterClockwise / 90.0) % 4;
    if (quarter < 0)
        quarter += 4;
    return static_cast<int>(quarter * 90);
}

} // namespace vrix::media
