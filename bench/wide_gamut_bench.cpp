// Wide-gamut photos against the same photo in sRGB: what a conversion costs when the photo's
// colours are stored under Adobe RGB (1998) or Display P3 instead of sRGB, and whether the
// output keeps the photo's look.
//
//   wide_gamut_bench [--copies N] [--jobs N] [--runs N] [PHOTO]
//
// PHOTO (default ../shared/corpus/photos/plasma-FallenLeaf-2560x1600.jpg, the corpus beside
// the checkout; run from the repository root) is read as sRGB (through its profile when it has
// one) and saved in a temporary folder at JPEG quality 95 four ways: without a profile, tagged
// sRGB, converted to Adobe RGB (1998) (the profile Debian's ghostscript installs; left out
// when it is missing) and converted to Display P3 (libvips' own profile). N copies of each
// (default 8) are converted through the engine, J at a time (default 4, the batch's default),
// as a batch does: to JPEG at 1600 px (quality 0.82) and to PNG at full size, each with the
// metadata kept (the default) and with "Rimuovi tutti"; and into list thumbnails (80 px, in
// sRGB for the screen). For each variant the median wall time and processor time (every
// thread's; steadier on a busy machine) of R runs (default 3; the variants take turns within a
// run, so the machine's load falls on all alike), each with its ratio to the sRGB-tagged
// photo's; and ΔE (CIE 1976) between the mean colour of an output and of its source, each read
// colour-managed: what a viewer that honours profiles shows changed.

#include "engine/convert_file.h"
#include "engine/output_paths.h"
#include "model/conversion_settings.h"
#include "platform/image/image.h"
#include "platform/image/srgb_view.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace vrix;
using vips::VImage;

namespace {

constexpr const char* adobeRgbProfile = "/usr/share/color/icc/ghostscript/a98.icc";

struct Variant {
    std::string name;
    fs::path folder;
    std::vector<fs::path> copies;
    std::array<double, 3> shown{}; // the mean colour a colour-managed viewer shows
};

struct Scenario {
    std::string name;
    std::function<void(const fs::path&)> run; // throws when the file fails
};

VImage sequential(const fs::path& file) {
    return VImage::new_from_file(file.c_str(),
                                 VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
}

// The file's first image as a colour-managed viewer shows it: through its profile into sRGB,
// as sRGB when it has none.
VImage shownInSrgb(const fs::path& file) {
    VImage image = sequential(file);
    if (vips_image_get_typeof(image.get_image(), VIPS_META_ICC_NAME) != 0 ||
        image.interpretation() == VIPS_INTERPRETATION_CMYK)
        image = image.icc_transform("srgb", VImage::option()
                                                ->set("embedded", true)
                                                ->set("input_profile", "cmyk")
                                                ->set("intent", VIPS_INTENT_RELATIVE)
                                                ->set("depth", 8));
    else
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    return image.copy_memory();
}

std::array<double, 3> meanColour(const VImage& image) {
    std::array<double, 3> mean{};
    for (int band = 0; band < 3; ++band)
        mean[static_cast<std::size_t>(band)] =
            image.extract_band(std::min(band, image.bands() - 1)).avg();
    return mean;
}

double deltaE(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const auto lab = [](const std::array<double, 3>& colour) {
        return VImage::black(1, 1)
            .new_from_image(std::vector<double>(colour.begin(), colour.end()))
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
            .colourspace(VIPS_INTERPRETATION_LAB)
            .getpoint(0, 0);
    };
    const auto x = lab(a);
    const auto y = lab(b);
    return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
                     (x[2] - y[2]) * (x[2] - y[2]));
}

// The photo's pixels as sRGB, without a profile.
VImage srgbPixels(const fs::path& photo) {
    VImage image = shownInSrgb(photo).copy();
    vips_image_remove(image.get_image(), VIPS_META_ICC_NAME);
    return image;
}

void makeVariant(Variant& variant, const VImage& pixels, const char* profile, int copies) {
    fs::create_directories(variant.folder);
    VImage image = pixels;
    if (profile != nullptr)
        image = pixels.icc_transform(profile, VImage::option()
                                                  ->set("input_profile", "srgb")
                                                  ->set("embedded", false)
                                                  ->set("intent", VIPS_INTENT_RELATIVE)
                                                  ->set("depth", 8));
    const fs::path first = variant.folder / "foto-1.jpg";
    image.write_to_file(first.c_str(), VImage::option()->set("Q", 95));
    variant.copies.push_back(first);
    for (int i = 2; i <= copies; ++i) {
        variant.copies.push_back(variant.folder / ("foto-" + std::to_string(i) + ".jpg"));
        fs::copy_file(first, variant.copies.back());
    }
    variant.shown = meanColour(shownInSrgb(first));
}

// The processor time of the whole process so far, every thread's, in seconds.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Times {
    double wall = 0;
    double processor = 0;
};

// Converts every copy, jobs at a time; the times in seconds, nothing when one failed.
std::optional<Times> convertAll(const Variant& variant, const Scenario& scenario, int jobs) {
    PathReservations::shared().clear();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const double processorStart = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < jobs; ++i)
        threads.emplace_back([&] {
            for (std::size_t index = next++; index < variant.copies.size(); index = next++) {
                try {
                    scenario.run(variant.copies[index]);
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%s: %s\n", variant.copies[index].c_str(), error.what());
                    failed = true;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    if (failed)
        return std::nullopt;
    return Times{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 processorSeconds() - processorStart};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int usage() {
    std::fprintf(stderr, "usage: wide_gamut_bench [--copies N] [--jobs N] [--runs N] [PHOTO]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    fs::path photo = "../shared/corpus/photos/plasma-FallenLeaf-2560x1600.jpg";
    int copies = 8;
    int jobs = 4;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--copies" || argument == "--jobs" || argument == "--runs") &&
            i + 1 < argc) {
            const int value = std::max(1, std::atoi(argv[++i]));
            (argument == "--copies" ? copies : argument == "--jobs" ? jobs : runs) = value;
        } else if (argument.starts_with("--")) {
            return usage();
        } else {
            photo = argument;
        }
    }
    if (!fs::is_regular_file(photo)) {
        std::fprintf(stderr, "wide_gamut_bench: no photo at %s\n", photo.c_str());
        return usage();
    }

    initializeImaging();
    // As the batch benchmark: one libvips worker per job, the jobs fill the cores.
    vips_concurrency_set(1);
    const fs::path work =
        fs::temp_directory_path() / ("vrix-wide-gamut-" + std::to_string(std::random_device{}()));
    const VImage pixels = srgbPixels(photo).copy_memory();

    std::vector<Variant> variants;
    const auto add = [&](const char* name, const char* folder, const char* profile) {
        variants.push_back({name, work / folder, {}, {}});
        makeVariant(variants.back(), pixels, profile, copies);
    };
    add("sRGB", "srgb", "srgb");
    add("no profile", "untagged", nullptr);
    if (fs::exists(adobeRgbProfile))
        add("Adobe RGB", "adobe-rgb", adobeRgbProfile);
    else
        std::printf("(no Adobe RGB: %s is missing)\n", adobeRgbProfile);
    add("Display P3", "display-p3", "p3");

    const fs::path outputs = work / "outputs";
    const auto settingsFor = [&](OutputFormat format, bool scaled, MetadataMode metadata) {
        ConversionSettings settings;
        settings.format = format;
        settings.image.quality = 0.82;
        settings.image.resizeMode = scaled ? ResizeMode::longestSide : ResizeMode::none;
        settings.image.maxSide = 1600;
        settings.image.metadata = metadata;
        settings.output.destination = DestinationMode::custom;
        settings.output.customFolderPath = outputs.string();
        settings.output.conflict = ConflictPolicy::overwrite;
        return settings;
    };
    const auto conversion = [](ConversionSettings settings) {
        return [settings](const fs::path& source) {
            convertFile(source, FileKind::image, settings.format, settings);
        };
    };
    const std::vector<Scenario> scenarios = {
        {"JPEG 1600 px", conversion(settingsFor(OutputFormat::jpeg, true, MetadataMode::keep))},
        {"JPEG 1600 px, Rimuovi tutti",
         conversion(settingsFor(OutputFormat::jpeg, true, MetadataMode::removeAll))},
        {"PNG", conversion(settingsFor(OutputFormat::png, false, MetadataMode::keep))},
        {"PNG, Rimuovi tutti",
         conversion(settingsFor(OutputFormat::png, false, MetadataMode::removeAll))},
        {"thumbnails 80 px",
         [](const fs::path& source) {
             if (!srgbThumbnail(source, 80, 80))
                 throw std::runtime_error("no thumbnail");
         }},
    };

    std::printf("%s as %zu variants, %d copies each, %d at a time, %d runs\n", photo.c_str(),
                variants.size(), copies, jobs, runs);
    int status = 0;
    for (const auto& scenario : scenarios) {
        std::printf("== %s\n", scenario.name.c_str());
        std::vector<std::vector<double>> times(variants.size());
        std::vector<std::vector<double>> processor(variants.size());
        std::vector<double> changes(variants.size(), NAN);
        // A warm-up run, then the measured runs, the variants taking turns.
        for (int run = 0; run <= runs; ++run)
            for (std::size_t v = 0; v < variants.size(); ++v) {
                fs::remove_all(outputs);
                fs::create_directories(outputs);
                const auto spent = convertAll(variants[v], scenario, jobs);
                if (!spent) {
                    status = 1;
                    continue;
                }
                if (run > 0) {
                    times[v].push_back(spent->wall);
                    processor[v].push_back(spent->processor);
                }
                if (run == runs) // the first copy's output: its look against its source's
                    for (const auto& entry : fs::directory_iterator(outputs))
                        if (entry.path().stem() == "foto-1")
                            changes[v] =
                                deltaE(meanColour(shownInSrgb(entry.path())), variants[v].shown);
            }
        const double base = times[0].empty() ? NAN : median(times[0]);
        const double processorBase = processor[0].empty() ? NAN : median(processor[0]);
        for (std::size_t v = 0; v < variants.size(); ++v) {
            if (times[v].empty()) {
                std::printf("  %-11s failed\n", variants[v].name.c_str());
                continue;
            }
            const double time = median(times[v]);
            const double cpu = median(processor[v]);
            std::printf("  %-11s wall %6.3f s x%.2f   cpu %6.3f s x%.2f", variants[v].name.c_str(),
                        time, time / base, cpu, cpu / processorBase);
            if (std::isnan(changes[v]))
                std::printf("\n");
            else
                std::printf("   output ΔE %5.2f\n", changes[v]);
        }
    }
    fs::remove_all(work);
    return status;
}
