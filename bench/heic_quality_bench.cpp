// HEIC against JPEG at the same stored quality: loads each photo as a conversion does (full size,
// upright), encodes it with our JPEG and our HEIC encoder at each quality, decodes both outputs
// and prints their bytes and their SSIM against the loaded source, with the HEIC encode time.
// No metadata is written, so the bytes are the pixels' alone.
//
// SSIM is measured on the 8-bit decoded images at full size, 11 x 11 Gaussian window with sigma
// 1.5, K1 0.01, K2 0.03, averaged over every window inside the image (Wang et al. 2004, without
// downsampling), twice: on luma, Y = 0.299 R + 0.587 G + 0.114 B (the grey value for grey
// images), and in colour, the mean of the SSIMs of the R, G and B planes. Luma SSIM alone
// cannot see chroma detail quantised away (blue edges, skies); the colour figure can.
//
//   heic_quality_bench [--qualities 0.5,0.7,0.85,0.95] [--repeat N] [--match TOLERANCE] FILE...
//
// The HEIC time is the best of N encodes (wall clock; CPU time of all threads beside it). The
// machine's load average is printed before and after, since other work skews the times.
// --match also searches, for each row, the lowest stored quality (in hundredths) whose HEIC
// reaches the JPEG's colour SSIM less TOLERANCE, and prints that HEIC's quality, bytes and its size
// against the JPEG: how much smaller HEIC is at equal SSIM (0) or within a tolerance.

#include "engine/image_pipeline.h"
#include "model/options.h"
#include "platform/image/heic_encoder.h"
#include "platform/image/image_destination.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <libheif/heif.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace vrix;

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<double> values;
};

// Luma, then R, G and B (the grey value three times for grey images).
struct Planes {
    Plane luma;
    Plane colour[3];
};

Planes planes(const vips::VImage& decoded) {
    vips::VImage image = decoded;
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    const unsigned char* pixels = pixelData(image);
    const int bands = image.bands();
    const std::size_t count =
        static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    Planes result;
    for (Plane* plane : {&result.luma, &result.colour[0], &result.colour[1], &result.colour[2]}) {
        *plane = Plane{image.width(), image.height(), {}};
        plane->values.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = pixels + i * static_cast<std::size_t>(bands);
        const bool colour = bands >= 3;
        result.luma.values[i] = colour ? 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] : p[0];
        for (int c = 0; c < 3; ++c)
            result.colour[c].values[i] = colour ? p[c] : p[0];
    }
    return result;
}

// Mean SSIM of b against a, both the same size, over every 11 x 11 window inside the image.
double ssim(const Plane& a, const Plane& b) {
    constexpr int taps = 11;
    constexpr int half = taps / 2;
    if (a.width != b.width || a.height != b.height || a.width < taps || a.height < taps)
        return std::nan("");
    double weights[taps];
    double sum = 0;
    for (int i = 0; i < taps; ++i)
        sum += weights[i] = std::exp(-double((i - half) * (i - half)) / (2 * 1.5 * 1.5));
    for (double& weight : weights)
        weight /= sum;
    const double c1 = (0.01 * 255) * (0.01 * 255);
    const double c2 = (0.03 * 255) * (0.03 * 255);
    const int width = a.width;
    const int rows = a.height - taps + 1;
    const int columns = width - taps + 1;

    const int threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    std::vector<double> partial(static_cast<std::size_t>(threads), 0.0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Vertical pass into five column sums, then the horizontal pass per window.
            std::vector<double> ma(width), mb(width), maa(width), mbb(width), mab(width);
            double total = 0;
            for (int y = t; y < rows; y += threads) {
                std::fill(ma.begin(), ma.end(), 0.0);
                std::fill(mb.begin(), mb.end(), 0.0);
                std::fill(maa.begin(), maa.end(), 0.0);
                std::fill(mbb.begin(), mbb.end(), 0.0);
                std::fill(mab.begin(), mab.end(), 0.0);
                for (int k = 0; k < taps; ++k) {
                    const std::size_t row = static_cast<std::size_t>(y + k) * width;
                    const double w = weights[k];
                    for (int x = 0; x < width; ++x) {
                        const double p = a.values[row + x], q = b.values[row + x];
                        ma[x] += w * p;
                        mb[x] += w * q;
                        maa[x] += w * p * p;
                        mbb[x] += w * q * q;
                        mab[x] += w * p * q;
                    }
                }
                for (int x = 0; x < columns; ++x) {
                    double mua = 0, mub = 0, saa = 0, sbb = 0, sab = 0;
                    for (int k = 0; k < taps; ++k) {
                        const double w = weights[k];
                        mua += w * ma[x + k];
                        mub += w * mb[x + k];
                        saa += w * maa[x + k];
                        sbb += w * mbb[x + k];
                        sab += w * mab[x + k];
                    }
                    const double varA = saa - mua * mua, varB = sbb - mub * mub;
                    const double cov = sab - mua * mub;
                    total += ((2 * mua * mub + c1) * (2 * cov + c2)) /
                             ((mua * mua + mub * mub + c1) * (varA + varB + c2));
                }
            }
            partial[static_cast<std::size_t>(t)] = total;
        });
    for (auto& worker : workers)
        worker.join();
    double total = 0;
    for (const double value : partial)
        total += value;
    return total / (double(rows) * double(columns));
}

// The HEIC as current decoders show it: its 4:2:0 planes turned into RGB with bilinear chroma
// upsampling (each chroma sample sits at the centre of its 2 x 2 block, as our encoder averages
// it). Debian 12's libheif repeats each chroma sample over its block instead, which the plain
// colour figure measures; the gap between the two is the decoder's, not the encoder's.
Planes smoothlyDecodedHeic(const std::string& bytes) {
    const auto fail = [](const heif_error& error) { return error.code != heif_error_Ok; };
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    heif_image_handle* rawHandle = nullptr;
    heif_image* rawImage = nullptr;
    if (fail(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                        nullptr)) ||
        fail(heif_context_get_primary_image_handle(context.get(), &rawHandle)))
        return {};
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        rawHandle, heif_image_handle_release);
    if (fail(heif_decode_image(handle.get(), &rawImage, heif_colorspace_YCbCr, heif_chroma_420,
                               nullptr)))
        return {};
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    const int width = heif_image_get_width(image.get(), heif_channel_Y);
    const int height = heif_image_get_height(image.get(), heif_channel_Y);
    const int chromaWidth = heif_image_get_width(image.get(), heif_channel_Cb);
    const int chromaHeight = heif_image_get_height(image.get(), heif_channel_Cb);
    int yStride = 0, cbStride = 0, crStride = 0;
    const std::uint8_t* yPlane =
        heif_image_get_plane_readonly(image.get(), heif_channel_Y, &yStride);
    const std::uint8_t* cbPlane =
        heif_image_get_plane_readonly(image.get(), heif_channel_Cb, &cbStride);
    const std::uint8_t* crPlane =
        heif_image_get_plane_readonly(image.get(), heif_channel_Cr, &crStride);
    if (!yPlane || !cbPlane || !crPlane || chromaWidth < 1 || chromaHeight < 1)
        return {};

    // Per luma position, the two chroma samples it lies between and the nearer one's weight 3/4.
    const auto taps = [](int position, int count, int& near, int& far) {
        near = std::min(position / 2, count - 1);
        far = std::clamp(position % 2 == 0 ? near - 1 : near + 1, 0, count - 1);
    };
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Planes result;
    for (Plane* plane : {&result.luma, &result.colour[0], &result.colour[1], &result.colour[2]}) {
        *plane = Plane{width, height, {}};
        plane->values.resize(count);
    }
    const auto byte = [](double value) { return std::clamp(std::round(value), 0.0, 255.0); };
    for (int y = 0; y < height; ++y) {
        int nearRow = 0, farRow = 0;
        taps(y, chromaHeight, nearRow, farRow);
        for (int x = 0; x < width; ++x) {
            int nearColumn = 0, farColumn = 0;
            taps(x, chromaWidth, nearColumn, farColumn);
            const auto sample = [&](const std::uint8_t* plane, int stride) {
                const auto at = [&](int row, int column) {
                    return double(plane[static_cast<std::ptrdiff_t>(row) * stride + column]);
                };
                return (9 * at(nearRow, nearColumn) + 3 * at(nearRow, farColumn) +
                        3 * at(farRow, nearColumn) + at(farRow, farColumn)) /
                       16.0;
            };
            const double luma = yPlane[static_cast<std::ptrdiff_t>(y) * yStride + x];
            const double cb = sample(cbPlane, cbStride) - 128, cr = sample(crPlane, crStride) - 128;
            const double r = byte(luma + 1.402 * cr);
            const double g = byte(luma - 0.344136 * cb - 0.714136 * cr);
            const double b = byte(luma + 1.772 * cb);
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            result.colour[0].values[i] = r;
            result.colour[1].values[i] = g;
            result.colour[2].values[i] = b;
            result.luma.values[i] = 0.299 * r + 0.587 * g + 0.114 * b;
        }
    }
    return result;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Similarity {
    double luma = 0;
    double colour = 0; // mean of R, G and B
};

Similarity similarity(const Planes& reference, const Planes& decoded) {
    double colour = 0;
    for (int c = 0; c < 3; ++c)
        colour += ssim(reference.colour[c], decoded.colour[c]);
    return {ssim(reference.luma, decoded.luma), colour / 3};
}

struct Encoded {
    std::string bytes;
    double ssim = 0;          // luma
    double rgbSsim = 0;       // colour
    double smoothRgbSsim = 0; // colour with bilinear chroma upsampling (HEIC only)
    double seconds = 0;       // best wall time
    double cpuSeconds = 0;    // CPU time of that encode, all threads
};

Encoded encode(const Image& image, ImageType type, double quality, const Planes& reference,
               int repeat) {
    Encoded result;
    result.seconds = 1e30;
    for (int i = 0; i < repeat; ++i) {
        ImageDestination destination(type);
        destination.addImage(image, ImageProperties{}, quality);
        const double cpu = cpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::string bytes = destination.finalize();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < result.seconds) {
            result.seconds = seconds;
            result.cpuSeconds = cpuSeconds() - cpu;
        }
        result.bytes = std::move(bytes);
    }
    const vips::VImage decoded =
        vips::VImage::new_from_buffer(result.bytes.data(), result.bytes.size(), "").copy_memory();
    const Similarity measured = similarity(reference, planes(decoded));
    result.ssim = measured.luma;
    result.rgbSsim = measured.colour;
    result.smoothRgbSsim = measured.colour;
    if (type == ImageType::heic)
        result.smoothRgbSsim = similarity(reference, smoothlyDecodedHeic(result.bytes)).colour;
    return result;
}

// The lowest quality in hundredths whose HEIC reaches the colour SSIM, with that HEIC; quality 0
// when even quality 1.0 falls short. Bisects over the distinct rate factors, which never rise with
// the quality.
std::pair<int, Encoded> lowestQualityReaching(const Image& image, double target,
                                              const Planes& reference) {
    std::vector<int> steps; // one quality per rate factor, the lowest that reaches it
    for (int hundredths = 1; hundredths <= 100; ++hundredths)
        if (steps.empty() || heicRateFactor(hundredths) != heicRateFactor(steps.back()))
            steps.push_back(hundredths);
    int low = -1, high = static_cast<int>(steps.size()) - 1;
    Encoded best = encode(image, ImageType::heic, 1.0, reference, 1);
    if (best.rgbSsim < target)
        return {0, best};
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        Encoded attempt = encode(image, ImageType::heic,
                                 steps[static_cast<std::size_t>(middle)] / 100.0, reference, 1);
        if (attempt.rgbSsim >= target) {
            high = middle;
            best = std::move(attempt);
        } else
            low = middle;
    }
    return {steps[static_cast<std::size_t>(high)], best};
}

std::vector<double> parseQualities(const std::string& list) {
    std::vector<double> qualities;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            qualities.push_back(std::stod(item));
    return qualities;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<double> qualities{0.5, 0.7, 0.85, 0.95};
    int repeat = 1;
    double tolerance = -1; // no search
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--qualities" && i + 1 < argc)
            qualities = parseQualities(argv[++i]);
        else if (arg == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--match" && i + 1 < argc)
            tolerance = std::max(0.0, std::atof(argv[++i]));
        else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr,
                         "usage: %s [--qualities 0.5,0.7,0.85,0.95] [--repeat N] [--match "
                         "TOLERANCE] FILE...\n",
                         argv[0]);
            return 2;
        } else
            files.push_back(arg);
    }
    if (files.empty() || qualities.empty()) {
        std::fprintf(
            stderr,
            "usage: %s [--qualities 0.5,0.7,0.85,0.95] [--repeat N] [--match TOLERANCE] FILE...\n",
            argv[0]);
        return 2;
    }

    std::printf("cores %u, load average %s; SSIM: luma and RGB (mean of the three planes), "
                "Gaussian 11x11, full size\n",
                std::thread::hardware_concurrency(), loadAverage().c_str());
    std::printf("%-24s %9s %5s %9s %8s %8s %9s %8s %8s %8s %6s %8s %8s %8s %6s %7s", "photo",
                "size", "q", "JPEG B", "J SSIM", "J RGB", "HEIC B", "H SSIM", "H RGB", "H RGB+",
                "H/J", "H-J SSIM", "H-J RGB", "H-J RGB+", "H ms", "H cpu");
    if (tolerance >= 0)
        std::printf("  | matched RGB: %4s %9s %8s %6s", "q", "HEIC B", "H RGB", "H/J");
    std::printf("\n");

    struct Row {
        double quality, ratio, delta, rgbDelta, smoothRgbDelta, matchedRatio;
    };
    std::vector<Row> rows;
    for (const std::string& file : files) {
        ImageOptions options;
        options.metadata = MetadataMode::removeAll;
        LoadedImage loaded;
        try {
            loaded = loadImage(file, options);
        } catch (const std::exception& error) {
            std::printf("%s: cannot read (%s)\n", file.c_str(), error.what());
            continue;
        }
        const Image& image = loaded.image;
        const Planes reference = planes(image.vips());
        std::string name = file.substr(file.find_last_of('/') + 1);
        name = name.substr(0, std::min<std::size_t>(24, name.find_last_of('.')));
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", image.width(), image.height());
        for (const double quality : qualities) {
            const Encoded jpeg = encode(image, ImageType::jpeg, quality, reference, 1);
            const Encoded heic = encode(image, ImageType::heic, quality, reference, repeat);
            const double ratio = double(heic.bytes.size()) / double(jpeg.bytes.size());
            std::printf("%-24s %9s %5.2f %9zu %8.5f %8.5f %9zu %8.5f %8.5f %8.5f %6.3f %+8.5f "
                        "%+8.5f %+8.5f %6.0f %7.0f",
                        name.c_str(), size, quality, jpeg.bytes.size(), jpeg.ssim, jpeg.rgbSsim,
                        heic.bytes.size(), heic.ssim, heic.rgbSsim, heic.smoothRgbSsim, ratio,
                        heic.ssim - jpeg.ssim, heic.rgbSsim - jpeg.rgbSsim,
                        heic.smoothRgbSsim - jpeg.rgbSsim, heic.seconds * 1000,
                        heic.cpuSeconds * 1000);
            double matchedRatio = std::nan("");
            if (tolerance >= 0) {
                const auto [matched, match] =
                    lowestQualityReaching(image, jpeg.rgbSsim - tolerance, reference);
                if (matched > 0)
                    matchedRatio = double(match.bytes.size()) / double(jpeg.bytes.size());
                if (matched == 0)
                    std::printf("  | matched: none (1.00: %zu, %.5f)", match.bytes.size(),
                                match.rgbSsim);
                else
                    std::printf("  | matched: %4.2f %9zu %8.5f %6.3f", matched / 100.0,
                                match.bytes.size(), match.rgbSsim, matchedRatio);
            }
            std::printf("\n");
            rows.push_back({quality, ratio, heic.ssim - jpeg.ssim, heic.rgbSsim - jpeg.rgbSsim,
                            heic.smoothRgbSsim - jpeg.rgbSsim, matchedRatio});
            std::fflush(stdout);
        }
    }

    std::printf("\nper quality: HEIC/JPEG bytes (geometric mean, largest), SSIM difference "
                "(smallest: luma, RGB, RGB with bilinear chroma)%s\n",
                tolerance >= 0 ? "; matched HEIC/JPEG bytes (geometric mean, largest, photos "
                                 "without a match)"
                               : "");
    for (const double quality : qualities) {
        double logSum = 0, largest = 0, smallestDelta = 1e9, smallestRgbDelta = 1e9,
               smallestSmoothDelta = 1e9;
        double matchedLogSum = 0, matchedLargest = 0;
        int count = 0, matchedCount = 0;
        for (const Row& row : rows) {
            if (row.quality != quality)
                continue;
            logSum += std::log(row.ratio);
            largest = std::max(largest, row.ratio);
            smallestDelta = std::min(smallestDelta, row.delta);
            smallestRgbDelta = std::min(smallestRgbDelta, row.rgbDelta);
            smallestSmoothDelta = std::min(smallestSmoothDelta, row.smoothRgbDelta);
            ++count;
            if (!std::isnan(row.matchedRatio)) {
                matchedLogSum += std::log(row.matchedRatio);
                matchedLargest = std::max(matchedLargest, row.matchedRatio);
                ++matchedCount;
            }
        }
        if (count == 0)
            continue;
        std::printf("  q %.2f: %.3f, %.3f; %+.5f, %+.5f, %+.5f", quality, std::exp(logSum / count),
                    largest, smallestDelta, smallestRgbDelta, smallestSmoothDelta);
        if (tolerance >= 0 && matchedCount > 0)
            std::printf("; %.3f, %.3f, %d", std::exp(matchedLogSum / matchedCount), matchedLargest,
                        count - matchedCount);
        else if (tolerance >= 0)
            std::printf("; none matched");
        std::printf("\n");
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
