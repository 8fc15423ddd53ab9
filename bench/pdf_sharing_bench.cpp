// PDFs converting at once share the page workers: how long a short document takes beside a long
// one. Converts each PDF to PNG alone, then all of them at once (one thread each, as a batch whose
// window holds them all), and prints for each the seconds to its first page on disk and to its
// end, medians of --repeat runs after one run to warm up; then, for every document but the
// longest, whether it ended together within twice its time alone plus half a second.
//
//   pdf_sharing_bench [--repeat N] [--dpi N] PDF...
//
// e.g. the corpus' freeculture.pdf, tracemonkey.pdf and hello_world_rotated.pdf.

#include "engine/output_paths.h"
#include "engine/pdf_to_images.h"
#include "platform/image/image.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace vrix;
using Clock = std::chrono::steady_clock;

namespace {

struct Document {
    fs::path source;
    int pages = 0;
    fs::path folder;    // its pages go here
    fs::path firstPage; // the name of its first page there
};

struct Times {
    double firstPage = -1; // seconds from the start; -1 when never seen
    double end = -1;
    bool ok = false;
};

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Converts the documents at once, one thread each, and watches for each one's first page.
std::vector<Times> convertAtOnce(const std::vector<const Document*>& documents, int dpi) {
    for (const Document* document : documents) {
        fs::remove_all(document->folder);
        fs::create_directories(document->folder);
    }
    PathReservations::shared().clear();
    std::vector<Times> times(documents.size());
    std::atomic<std::size_t> running{documents.size()};
    const auto start = Clock::now();
    // Polled every millisecond: the page is renamed into place whole, so it appears at once.
    std::thread watcher([&] {
        while (running > 0) {
            for (std::size_t i = 0; i < documents.size(); ++i) {
                std::error_code error;
                if (times[i].firstPage < 0 && fs::exists(documents[i]->firstPage, error)) {
                    times[i].firstPage = since(start);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        threads.emplace_back([&, i] {
            ImageOptions image;
            image.pdfDPI = dpi;
            OutputOptions output;
            output.destination = DestinationMode::custom;
            output.customFolderPath = documents[i]->folder.string();
            output.conflict = ConflictPolicy::overwrite;
            try {
                times[i].ok =
                    !convertPDFToImages(documents[i]->source, OutputFormat::png, image, output)
                         .empty();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", documents[i]->source.c_str(), error.what());
            }
            times[i].end = since(start);
            --running;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    watcher.join();
    return times;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct Summary {
    double firstPage;
    double end;
};

// Medians over the runs, after one run to warm up.
std::vector<Summary> measure(const std::vector<const Document*>& documents, int dpi, int repeat) {
    convertAtOnce(documents, dpi);
    std::vector<std::vector<double>> first(documents.size()), end(documents.size());
    for (int run = 0; run < repeat; ++run) {
        const auto times = convertAtOnce(documents, dpi);
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (!times[i].ok) {
                std::fprintf(stderr, "%s did not convert\n", documents[i]->source.c_str());
                std::exit(1);
            }
            first[i].push_back(times[i].firstPage);
            end[i].push_back(times[i].end);
        }
    }
    std::vector<Summary> summaries;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        summaries.push_back({median(first[i]), median(end[i])});
    }
    return summaries;
}

} // namespace

int main(int argc, char** argv) {
    int repeat = 5;
    int dpi = 150;
    std::vector<Document> documents;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--dpi" && i + 1 < argc) {
            dpi = std::max(1, std::atoi(argv[++i]));
        } else {
            Document document;
            document.source = argument;
            documents.push_back(document);
        }
    }
    if (documents.empty()) {
        std::fprintf(stderr, "usage: pdf_sharing_bench [--repeat N] [--dpi N] PDF...\n");
        return 2;
    }
    initializeImaging();
    vips_concurrency_set(1); // as a batch runs: the page workers fill the cores

    std::random_device random;
    const fs::path work =
        fs::temp_directory_path() / ("vrix-pdf-sharing-" + std::to_string(random()));
    std::size_t longest = 0;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        Document& document = documents[i];
        try {
            document.pages = openPDFDocument(document.source)->pageCount();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", document.source.c_str(), error.what());
            return 1;
        }
        document.folder = work / std::to_string(i);
        const std::string stem = document.source.stem().string();
        document.firstPage =
            document.folder / (document.pages > 1 ? stem + "-1.png" : stem + ".png");
        if (document.pages > documents[longest].pages) {
            longest = i;
        }
    }

    std::vector<Summary> alone;
    for (const Document& document : documents) {
        alone.push_back(measure({&document}, dpi, repeat)[0]);
    }
    std::vector<const Document*> all;
    for (const Document& document : documents) {
        all.push_back(&document);
    }
    const std::vector<Summary> together = measure(all, dpi, repeat);
    fs::remove_all(work);

    std::printf(
        "%d dpi PNG, medians of %d runs; seconds to the first page on disk and to the end\n", dpi,
        repeat);
    std::printf("%-28s %6s %12s %10s %15s %13s %8s\n", "document", "pages", "alone first",
                "alone end", "together first", "together end", "goal");
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const bool goal = together[i].end <= 2 * alone[i].end + 0.5;
        std::printf("%-28s %6d %12.3f %10.3f %15.3f %13.3f %8s\n",
                    documents[i].source.filename().c_str(), documents[i].pages, alone[i].firstPage,
                    alone[i].end, together[i].firstPage, together[i].end,
                    i == longest ? "-" : (goal ? "met" : "MISSED"));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
