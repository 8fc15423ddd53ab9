#pragma once
// Frame-size arithmetic of the media layer, kept apart from FFmpeg so it can be tested alone.

#include <cstdint>

namespace vrix::media {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// The encoded size of a video: scaled down so the shorter side is at most maxShortSide and the
// longer side at most maxLongSide (0: no limit), never enlarged, the aspect kept, both sides
// even (4:2:0 chroma needs it) and at least 2.
FrameSize scaledVideoSize(FrameSize source, int maxShortSide, int maxLongSide);

// The size of an animated GIF of the given width made from a frame shown at `shown`: never
// wider than the frame itself, the aspect kept, at least 1 pixel each way.
FrameSize gifSize(FrameSize shown, int width);

// Clockwise quarter turns (0, 90, 180, 270) a player applies for a display matrix; nullptr
// means none.
int displayRotation(const std::int32_t* matrix);

} // namespace vrix::media
