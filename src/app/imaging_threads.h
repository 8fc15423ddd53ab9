#pragma once

namespace vrix {

// Gives each image conversion one libvips worker thread, so a window of W conversions uses
// W cores instead of W times all of them. Process-wide; idempotent.
void useOneImagingThreadPerJob();

} // namespace vrix
