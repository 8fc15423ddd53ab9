// What an animated GIF costs in time, bytes and memory as its width, frame rate and length grow,
// made from a generated 10 s 1080p clip (ffmpeg's testsrc pattern). The inspector's ranges for
// the GIF options come from this table. Each conversion runs in a child process, so its wall
// time and peak memory are its own.
//
//   gif_clip_bench [runs=1]

#include "child_run.h"
#include "engine/media_conversion.h"
#include "engine/output_paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vrix;
using vrix::bench::measure;
using vrix::bench::Run;

namespace {

struct Case {
    int width;
    int fps;
    double seconds;
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const fs::path work =
        fs::temp_directory_path() / ("vrix-gif-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path clip = work / "testsrc-1080p30-10s.mp4";
    const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                             "testsrc=size=1920x1080:rate=30:duration=10 -c:v libx264 -preset "
                             "veryfast -pix_fmt yuv420p '" +
                             clip.string() + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        fs::remove_all(work);
        return 1;
    }

    // Each option swept around the defaults (480 px, 10 fps, 6 s), then the corners: the
    // smallest and largest the inspector offers, and beyond.
    const std::vector<Case> cases = {
        {120, 5, 1},    {160, 10, 10},  {320, 10, 10},  {480, 10, 10}, {640, 10, 10}, {800, 10, 10},
        {1080, 10, 10}, {1280, 10, 10}, {1920, 10, 10}, {480, 5, 10},  {480, 15, 10}, {480, 20, 10},
        {480, 25, 10},  {480, 30, 10},  {480, 10, 2},   {480, 10, 6},  {800, 15, 10}, {800, 20, 10},
        {1080, 15, 10}, {1080, 20, 10}, {1280, 30, 10},
    };

    std::printf("%6s %4s %6s %9s %10s %10s\n", "width", "fps", "s", "time s", "GIF MB", "peak MB");
    for (const Case& item : cases) {
        ConversionSettings settings;
        settings.media.gifWidth = item.width;
        settings.media.gifFPS = item.fps;
        settings.media.gifSeconds = item.seconds;
        settings.output.destination = DestinationMode::custom;
        settings.output.customFolderPath = work.string();
        settings.output.conflict = ConflictPolicy::overwrite;
        std::vector<double> times;
        long peakKB = 0;
        bool ok = true;
        for (int i = 0; i < runs; ++i) {
            const Run run = measure([&] {
                try {
                    convertMedia(clip, FileKind::video, OutputFormat::animatedGIF, settings);
                    return true;
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%d px %d fps: %s\n", item.width, item.fps, error.what());
                    return false;
                }
            });
            ok = ok && run.ok;
            times.push_back(run.seconds);
            peakKB = std::max(peakKB, run.peakKB);
        }
        std::sort(times.begin(), times.end());
        const fs::path gif = work / (clip.stem().string() + ".gif");
        const double megabytes =
            ok && fs::exists(gif) ? double(fs::file_size(gif)) / (1024.0 * 1024.0) : 0.0;
        std::printf("%6d %4d %6.1f %9.2f %10.2f %10.1f%s\n", item.width, item.fps, item.seconds,
                    times[times.size() / 2], megabytes, peakKB / 1024.0, ok ? "" : "  FAILED");
        std::fflush(stdout);
        std::error_code ignored;
        fs::remove(gif, ignored);
    }
    fs::remove_all(work);
    return 0;
}
