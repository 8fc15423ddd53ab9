// PDF measurements: pages to images, the lighter searchable PDF, and the scanned-style test
// document they run on. Prints wall time, output size and peak memory.
//
//   pdf_bench images <pdf> [dpi] [png|jpeg]   every page to an image file in a temporary folder
//   pdf_bench text <pdf> [parallel]           the text of every page; parallel: pages side by
//                                             side on the page workers, one document each
//   pdf_bench scan <out.pdf> <photo.jpg>...   a document with one A4 page per photo, JPEG bytes
//                                             embedded unchanged
//   pdf_bench shrink <pdf> <limitKB> [grey] [out.pdf]   the lighter PDF within the limit
//
// images runs libvips with one worker per encode, as the application does; so does shrink
// (VIPS_CONCURRENCY overrides it there).

#include "engine/page_workers.h"
#include "engine/pdf_to_images.h"
#include "engine/searchable_pdf.h"
#include "platform/image/image.h"
#include "platform/pdfwrite/pdf_writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Wall time since start, in fractional seconds.
double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User plus system CPU time of this process and all its threads since it started, not just the
// timed section; for example, 1 s 500000 µs of user time and 0 s 250000 µs of system time gives
// 1.75.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ru_maxrss is taken as kilobytes, as Linux reports it, so dividing by 1024 gives whole megabytes,
// rounded down.
long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Reads the whole file as binary; a file that cannot be opened yields an empty string instead of
// an error.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

int images(int argc, char** argv) {
    // One libvips worker per encode, as the application runs it.
    vrix::initializeImaging();
    vips_concurrency_set(1);
    // argv[2] exists because main dispatches here only when argc > 2.
    const fs::path source = fs::absolute(argv[2]);
    vrix::ImageOptions options;
    // Defaults to 150 dpi; a non-numeric value gives 0.
    options.pdfDPI = argc > 3 ? std::atoi(argv[3]) : 150;
    // Any fourth argument other than "jpeg" means PNG.
    const bool jpeg = argc > 4 && std::string(argv[4]) == "jpeg";
    std::random_device random;
    const fs::path folder =
        fs::temp_directory_path() / ("vrix-pdf-bench-" + std::to_string(random()));
    fs::create_directories(folder);
    vrix::OutputOptions output;
    output.destination = vrix::DestinationMode::custom;
    output.customFolderPath = folder.string();
    // Only the conversion is timed; imaging setup and folder creation are excluded.
    const auto start = Clock::now();
    const auto files = vrix::convertPDFToImages(
        source, jpeg ? vrix::OutputFormat::jpeg : vrix::OutputFormat::png, options, output);
    const double elapsed = seconds(start);
    // The size written is the sum of the output files' sizes.
    std::uintmax_t total = 0;
    for (const auto& file : files) {
        total += fs::file_size(file);
    }
    std::printf(
        "images: %zu pages at %d dpi in %.3f s (cpu %.3f s), %.2f MB written, peak %ld MB\n",
        files.size(), options.pdfDPI, elapsed, cpuSeconds(), total / 1e6, peakMegabytes());
    fs::remove_all(folder);
    return 0;
}

int text(int argc, char** argv) {
    const fs::path source = argv[2];
    const bool parallel = argc > 3 && std::string(argv[3]) == "parallel";
    const auto start = Clock::now();
    std::string result;
    if (!parallel) {
        result = vrix::pdfText(source);
    } else {
        // This document is opened only to learn the page count; the workers' documents come from
        // the Lender's factory.
        const int count = vrix::openPDFDocument(source)->pageCount();
        // Sized in advance so each page callback writes only its own slot, and no lock is needed
        // around the vector.
        std::vector<std::string> texts(static_cast<std::size_t>(count));
        vrix::Lender<vrix::pdf::PdfDocument> documents([&] {
            vrix::pdf::OpenError error;
            return vrix::pdf::PdfDocument::open(source, error);
        });
        // Page text needs no pixels; the buffer exists only because makeSideBySide takes one.
        vrix::pdf::PagePixels unused;
        vrix::makeSideBySide(vrix::PageWorkers::shared(), documents, count, unused,
                             [&](int i, vrix::pdf::PdfDocument& document, vrix::pdf::PagePixels&) {
                                 texts[static_cast<std::size_t>(i)] = document.text(i);
                                 return true;
                             });
        // Pages are joined with one newline between them and none after the last, so a two-page
        // result is "first\nsecond".
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                result += '\n';
            result += texts[static_cast<std::size_t>(i)];
        }
    }
    std::printf("text: %zu bytes in %.3f s (cpu %.3f s), peak %ld MB\n", result.size(),
                seconds(start), cpuSeconds(), peakMegabytes());
    return 0;
}

int scan(int argc, char** argv) {
    // A4 in PDF points.
    constexpr double width = 595.28;
    constexpr double height = 841.89;
    vrix::PdfWriter writer;
    for (int i = 3; i < argc; ++i) {
        const std::string jpeg = readFile(argv[i]);
        const auto info = vrix::readJpegInfo(jpeg);
        if (!info) {
            std::fprintf(stderr, "not a JPEG: %s\n", argv[i]);
            return 1;
        }
        // Fitted into the page, centred.
        const double scale = std::min(width / info->width, height / info->height);
        const double w = info->width * scale;
        const double h = info->height * scale;
        writer.beginPage(width, height);
        writer.drawJpeg(jpeg, vrix::Rect{(width - w) / 2, (height - h) / 2, w, h});
        writer.endPage();
    }
    // An empty result exits with 1 and no message.
    const auto bytes = writer.finish();
    if (!bytes) {
        return 1;
    }
    std::ofstream(argv[2], std::ios::binary)
        .write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Every argument after the output path has become a page, so argc - 3 is the page count.
    std::printf("scan: %d pages, %.2f MB\n", argc - 3, bytes->size() / 1e6);
    return 0;
}

int shrink(int argc, char** argv) {
    vrix::initializeImaging();
    // An existing VIPS_CONCURRENCY is left to libvips; otherwise one worker, as in images.
    if (!std::getenv("VIPS_CONCURRENCY")) {
        vips_concurrency_set(1);
    }
    const fs::path source = argv[2];
    // The limit is given in KB of 1024 bytes: 500 gives 512000 bytes, which the summary prints as
    // 0.512 MB.
    const long long limit = std::atoll(argv[3]) * 1024;
    vrix::ImageOptions options;
    // Anything other than "grey", including a missing argument, keeps colour.
    options.grayscale = argc > 4 && std::string(argv[4]) == "grey";
    vrix::SearchablePDF::Trace trace;
    const auto start = Clock::now();
    const std::string pdf = vrix::SearchablePDF::compress(source, limit, options, &trace);
    const double elapsed = seconds(start);
    // One line per attempt at a dpi and quality. A negative pdfBytes means no PDF was built for
    // that step. The temporary string from to_string lives until the end of the printf call, so
    // its c_str stays valid there.
    for (const auto& step : trace.steps) {
        std::printf("  %3d dpi q%.2f: images %s%lld bytes, pdf %s\n", step.dpi, step.quality,
                    step.gaveUp ? "over the limit at " : "", step.jpegBytes,
                    step.pdfBytes < 0 ? "not built"
                                      : (std::to_string(step.pdfBytes / 1e3) + " kB").c_str());
    }
    std::printf("  seconds: text %.3f, pages %.3f, PDFs built %.3f\n", trace.seconds.text,
                trace.seconds.pages, trace.seconds.build);
    using Kept = vrix::SearchablePDF::Trace::Kept;
    // The outcome is checked in order: the source kept, a re-saved source kept, then the quick
    // path, and otherwise a full rebuild.
    std::printf("shrink: %.2f MB -> %.3f MB (limit %.3f MB) in %.3f s (cpu %.3f s), %s, "
                "%d threads, peak %ld MB\n",
                fs::file_size(source) / 1e6, pdf.size() / 1e6, limit / 1e6, elapsed, cpuSeconds(),
                trace.kept == Kept::source          ? "source kept"
                : trace.kept == Kept::resavedSource ? "re-saved source kept"
                : trace.quickPath                   ? "quick path"
                                                    : "rebuilt",
                trace.threads, peakMegabytes());
    // The result is written to a file only when a fifth argument names one; otherwise it is only
    // measured.
    if (argc > 5) {
        std::ofstream(argv[5], std::ios::binary)
            .write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A mode counts only when at least one more argument follows it; scan and shrink need two, so
    // short command lines fall through to the usage message.
    const std::string mode = argc > 2 ? argv[1] : "";
    try {
        if (mode == "images") {
            return images(argc, argv);
        }
        if (mode == "text") {
            return text(argc, argv);
        }
        if (mode == "scan" && argc > 3) {
            return scan(argc, argv);
        }
        if (mode == "shrink" && argc > 3) {
            return shrink(argc, argv);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: pdf_bench images <pdf> [dpi] [png|jpeg]\n"
                         "       pdf_bench text <pdf> [parallel]\n"
                         "       pdf_bench scan <out.pdf> <photo.jpg>...\n"
                         "       pdf_bench shrink <pdf> <limitKB> [grey|colour] [out.pdf]\n");
    return 2;
}
