#pragma once
// The pictures behind list thumbnails, decoded by the platform layers on the calling thread.
// Kept apart from Qt code: the glib headers libvips and poppler bring in clash with Qt's
// keywords.
#include <filesystem>
#include <vector>

namespace vrix::thumbnail {

// 8-bit pixels, rows tightly packed: bands 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA. Empty when
// there is no picture.
struct Pixels {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<unsigned char> data;
    bool empty() const { return data.empty(); }
};

// Each reduced so its longer side is at most maxSide (an image: to fit within maxWidth ×
// maxHeight), never enlarged, upright as the file asks. Empty for a file that cannot be read,
// claims absurd dimensions, or takes too long. An image's colours are those a colour-managed
// viewer shows: converted from the file's own profile to sRGB.
Pixels ofImage(const std::filesystem::path& file, int maxWidth, int maxHeight);
Pixels ofPdfFirstPage(const std::filesystem::path& file, int maxSide);
Pixels ofVideo(const std::filesystem::path& file, int maxSide);

} // namespace vrix::thumbnail
