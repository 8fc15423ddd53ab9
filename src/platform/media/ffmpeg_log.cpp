/*
 * Quietens FFmpeg's logging once per process: the level is set to quiet, and any message that
 * still arrives is discarded.
 */
#include "platform/media/ffmpeg_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace vrix::media {

namespace {

void discard(void*, int, const char*, std::va_list) {}

} // namespace

void silenceFFmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(discard);
    });
}

} // namespace vrix::media
