#pragma once
// One picture of a video for a list thumbnail, decoded with the FFmpeg libraries.

#include "platform/image/image.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace vrix::media {

// A frame from about one second in (the first one of shorter videos), scaled so its longer
// side is at most maxSide (never enlarged), shaped and turned as a player shows it. Nothing
// when the file has no decodable video, its frames are absurdly large, or the work takes
// longer than timeLimit: a damaged or hostile file never holds a thread for long.
std::optional<Image> videoFrame(const std::filesystem::path& source, int maxSide,
                                std::chrono::milliseconds timeLimit = std::chrono::seconds(5));

} // namespace vrix::media
