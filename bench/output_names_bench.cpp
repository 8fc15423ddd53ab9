// Numbered output names at scale: N small photos that all have one name (IMG.jpg, one per
// folder, as from N cameras or N days) converted into one custom folder, against N photos of
// distinct names, the same way. The first batch ends with IMG.jpg, IMG 2.jpg, ... IMG N.jpg.
// Prints both wall times and their ratio.
//
//   output_names_bench [N] [threads] [rounds]
//
// Defaults: 3000 photos, 4 conversions at once (the batch's default), 2 rounds of both batches
// taken in turn, the best time of each kept. Each batch starts with the reservations emptied
// and an empty output folder, as a new batch into a new folder would; libvips gets one worker
// per call.

#include "engine/convert_file.h"
#include "engine/output_paths.h"
#include "platform/image/image.h"
#include "platform/image/image_destination.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vrix;
using Clock = std::chrono::steady_clock;

std::string smallPhoto() {
    constexpr int width = 48;
    constexpr int height = 36;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>((i * 37) ^ (i >> 5));
    ImageDestination destination(ImageType::jpeg);
    destination.addImage(Image::fromPixels(rgb.data(), width, height, 3), {}, 0.8);
    return destination.finalize();
}

// N folders of one photo each: all named IMG.jpg, or IMG-<i>.jpg.
std::vector<fs::path> makeSources(const fs::path& root, int count, bool sameName,
                                  const std::string& photo) {
    std::vector<fs::path> sources;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = root / ("cartella " + std::to_string(i));
        fs::create_directories(folder);
        const fs::path source =
            folder / (sameName ? "IMG.jpg" : "IMG-" + std::to_string(i) + ".jpg");
        std::ofstream(source, std::ios::binary).write(photo.data(), std::ssize(photo));
        sources.push_back(source);
    }
    return sources;
}

// Converts every source into `into` on `threads` threads; returns the seconds taken, or a
// negative number when a conversion failed.
double convertAll(const std::vector<fs::path>& sources, const fs::path& into, int threads) {
    PathReservations::shared().clear();
    ConversionSettings settings;
    settings.output.destination = DestinationMode::custom;
    settings.output.customFolderPath = into.string();
    settings.output.conflict = ConflictPolicy::rename;
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < sources.size(); i = next++) {
                try {
                    convertFile(sources[i], FileKind::image, OutputFormat::jpeg, settings);
                } catch (const std::exception& error) {
                    if (failures++ == 0)
                        std::fprintf(stderr, "%s: %s\n", sources[i].c_str(), error.what());
                }
            }
        });
    for (auto& worker : workers)
        worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return failures > 0 ? -1 : seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    initializeImaging();
    vips_concurrency_set(1);

    const fs::path root =
        fs::temp_directory_path() / ("vrix-names-bench-" + std::to_string(std::random_device{}()));
    const std::string photo = smallPhoto();
    const auto distinct = makeSources(root / "distinti", count, false, photo);
    const auto same = makeSources(root / "uguali", count, true, photo);

    double distinctSeconds = 0;
    double sameSeconds = 0;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        const fs::path distinctOut = root / ("uscita distinti " + std::to_string(round));
        const fs::path sameOut = root / ("uscita uguali " + std::to_string(round));
        const double a = convertAll(distinct, distinctOut, threads);
        const double b = convertAll(same, sameOut, threads);
        const std::string last = count == 1 ? "IMG.jpg" : "IMG " + std::to_string(count) + ".jpg";
        ok = a >= 0 && b >= 0 && fs::exists(sameOut / "IMG.jpg") && fs::exists(sameOut / last);
        distinctSeconds = round == 0 ? a : std::min(distinctSeconds, a);
        sameSeconds = round == 0 ? b : std::min(sameSeconds, b);
        fs::remove_all(distinctOut);
        fs::remove_all(sameOut);
    }
    fs::remove_all(root);
    if (!ok) {
        std::fprintf(stderr, "a conversion failed or a name is not as expected\n");
        return 1;
    }
    std::printf("%d photos, %d at once: distinct names %.3f s, one name %.3f s (%.2fx)\n", count,
                threads, distinctSeconds, sameSeconds, sameSeconds / distinctSeconds);
    return 0;
}
