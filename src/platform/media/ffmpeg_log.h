#pragma once

namespace vrix::media {

// Keeps FFmpeg's own messages off the terminal. Safe to call from any thread, any number of
// times; only the first call does anything.
void silenceFFmpegLog();

} // namespace vrix::media
