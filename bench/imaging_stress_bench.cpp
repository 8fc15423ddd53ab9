// Thousands of small thumbnails and resizes on several threads at once, as a long list and a
// batch of photos make them together: each run goes in a child process of its own, so a crash
// ends that run only and is counted. Prints each run's time and how it ended, then the crashes.
//
//   imaging_stress_bench [--runs N] [--threads T] [--thumbnails N] [--resizes N] [PHOTO...]
//
// Defaults: 10 runs, 8 threads, 4000 thumbnails and 2000 resizes a run. Without photos, three
// generated JPEGs of different sizes are used. libvips gets one worker per call, as in the
// application. VIPS_NOVECTOR=1 in the environment turns libvips' run-time compiled loops off.
#include "child_run.h"
#include "platform/image/bitmap.h"
#include "platform/image/image.h"
#include "platform/image/image_destination.h"
#include "platform/image/image_source.h"
#include "platform/image/srgb_view.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vrix;

struct Work {
    int threads = 8;
    int thumbnails = 4000;
    int resizes = 2000;
    std::vector<fs::path> photos;
};

bool writePhoto(const fs::path& location, int width, int height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            pixel[0] = static_cast<unsigned char>(x * 7 + y);
            pixel[1] = static_cast<unsigned char>(y * 5 + (x ^ y));
            pixel[2] = static_cast<unsigned char>((x * y) >> 4);
        }
    ImageDestination destination(ImageType::jpeg);
    destination.addImage(Image::fromPixels(rgb.data(), width, height, 3), {}, 0.8);
    const std::string bytes = destination.finalize();
    std::ofstream out(location, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool makePhotos(const fs::path& folder) {
    const int sizes[][2] = {{480, 360}, {320, 240}, {240, 320}};
    int index = 0;
    for (const auto& size : sizes)
        if (!writePhoto(folder / ("foto " + std::to_string(index++) + ".jpg"), size[0], size[1]))
            return false;
    return true;
}

// One thread's share: thumbnails of the photos in turn, 40 to 128 pixels as list rows ask and
// made as the list makes them (in sRGB), and resizes of the first photo, decoded once, by the
// factors the size-limited encoder shrinks by.
bool stress(const Work& work, std::atomic<int>& nextThumbnail, std::atomic<int>& nextResize,
            std::atomic<int>& failures) {
    const fs::path& first = work.photos.front();
    const auto source = ImageSource::open(first);
    const std::optional<Image> base = source ? source->thumbnail(240) : std::nullopt;
    if (!base)
        return false;
    bool more = true;
    while (more) {
        more = false;
        const int t = nextThumbnail.fetch_add(1);
        if (t < work.thumbnails) {
            more = true;
            const int side = 40 + t % 89;
            if (!srgbThumbnail(work.photos[t % work.photos.size()], side, side))
                failures.fetch_add(1);
        }
        const int r = nextResize.fetch_add(1);
        if (r < work.resizes) {
            more = true;
            const double factor = 0.35 + 0.55 * (r % 23) / 22.0;
            const int width = std::max(1, static_cast<int>(base->width() * factor));
            const int height = std::max(1, static_cast<int>(base->height() * factor));
            if (!redrawn(*base, width, height))
                failures.fetch_add(1);
        }
    }
    return true;
}

bool runOnce(const Work& work) {
    initializeImaging();
    vips_concurrency_set(1);
    std::atomic<int> nextThumbnail{0};
    std::atomic<int> nextResize{0};
    std::atomic<int> failures{0};
    std::atomic<bool> decoded{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < work.threads; ++i)
        threads.emplace_back([&] {
            if (!stress(work, nextThumbnail, nextResize, failures))
                decoded = false;
        });
    for (auto& thread : threads)
        thread.join();
    if (failures > 0)
        std::printf("  %d thumbnails or resizes failed\n", failures.load());
    return decoded && failures == 0;
}

const char* signalName(int number) {
    const char* name = sigabbrev_np(number);
    return name != nullptr ? name : "?";
}

} // namespace

int main(int argc, char* argv[]) {
    Work work;
    int runs = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto number = [&](int& into) {
            if (i + 1 < argc)
                into = std::max(0, std::atoi(argv[++i]));
        };
        if (argument == "--runs")
            number(runs);
        else if (argument == "--threads")
            number(work.threads);
        else if (argument == "--thumbnails")
            number(work.thumbnails);
        else if (argument == "--resizes")
            number(work.resizes);
        else
            work.photos.emplace_back(argument);
    }
    work.threads = std::max(1, work.threads);

    // libvips is started in the children only: a process that forks must not hold its threads.
    const fs::path folder = fs::temp_directory_path() / ("vrix-stress-" + std::to_string(getpid()));
    if (work.photos.empty()) {
        fs::create_directories(folder);
        if (!bench::measure([&] { return makePhotos(folder); }).ok) {
            std::fprintf(stderr, "could not make the photos\n");
            fs::remove_all(folder);
            return 1;
        }
        for (const auto& entry : fs::directory_iterator(folder))
            work.photos.push_back(entry.path());
    }

    std::printf("%d runs: %d thumbnails and %d resizes each on %d threads, %zu photos%s\n", runs,
                work.thumbnails, work.resizes, work.threads, work.photos.size(),
                std::getenv("VIPS_NOVECTOR") != nullptr ? ", VIPS_NOVECTOR set" : "");
    std::fflush(stdout);
    int crashes = 0;
    int failed = 0;
    double total = 0;
    for (int run = 1; run <= runs; ++run) {
        const bench::Run result = bench::measure([&] { return runOnce(work); });
        total += result.seconds;
        if (result.signal != 0)
            ++crashes;
        else if (!result.ok)
            ++failed;
        std::printf("run %2d: %6.2f s, peak %ld MB, %s\n", run, result.seconds,
                    result.peakKB / 1024,
                    result.signal != 0 ? signalName(result.signal)
                    : result.ok        ? "ok"
                                       : "failed");
        std::fflush(stdout);
    }
    std::printf("crashes: %d of %d runs; failed without crashing: %d; mean %.2f s a run\n", crashes,
                runs, failed, runs > 0 ? total / runs : 0.0);
    fs::remove_all(folder);
    return crashes == 0 && failed == 0 ? 0 : 1;
}
