// vrix-bench: runs the engine over files the way a batch does and reports throughput.
//
//   vrix-bench --settings FILE.json [--destination NAME] [--jobs N] [--vips-threads N] INPUT...
//
// FILE.json is a settings object in its stored JSON form (missing keys take their defaults).
// NAME is a destination ("whatsapp", "email", "instagram", "print", "portal", "clean"): its
// settings are applied and every file runs its own plan, as in the application. INPUT are files
// or folders (walked, hidden entries skipped). Prints one line per source, then
// "files/s=... MB/s=... peak_rss_mb=...". With the merged-PDF format and no destination, every
// admitted source goes into the one merged PDF, as the batch does.

#include "batch_job.h"
#include "engine/merge_pdf.h"
#include "engine/output_paths.h"
#include "model/file_kind.h"
#include "platform/image/image.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace fs = std::filesystem;
using namespace vrix;

namespace {

int usage() {
    std::cerr << "usage: vrix-bench --settings FILE.json [--destination NAME] [--jobs N] "
                 "[--vips-threads N] INPUT...\n";
    return 2;
}

// A file or a package (an .rtfd folder) is one source; a plain folder is walked, its packages
// taken whole and never walked into.
void collect(const fs::path& input, std::vector<fs::path>& sources) {
    std::error_code error;
    if (!fs::is_directory(input, error) || isPackage(input)) {
        sources.push_back(input);
        return;
    }
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(input, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().starts_with(".")) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (isPackage(it->path())) {
            it.disable_recursion_pending();
            found.push_back(it->path());
        } else if (it->is_regular_file()) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    sources.insert(sources.end(), found.begin(), found.end());
}

} // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> settingsFile;
    std::optional<Destination> destination;
    int jobs = 1;
    int vipsThreads = -1;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--settings" || argument == "--jobs" || argument == "--vips-threads" ||
             argument == "--destination") &&
            i + 1 < argc) {
            const std::string value = argv[++i];
            if (argument == "--settings")
                settingsFile = value;
            else if (argument == "--destination") {
                destination = fromRawValue<Destination>(value);
                if (!destination)
                    return usage();
            } else if (argument == "--jobs")
                jobs = std::max(1, std::atoi(value.c_str()));
            else
                vipsThreads = std::max(0, std::atoi(value.c_str()));
        } else if (argument.starts_with("--")) {
            return usage();
        } else {
            inputs.emplace_back(argument);
        }
    }
    if (!settingsFile || inputs.empty())
        return usage();

    std::ifstream in(*settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    auto settings = decodeSettings(text.str());
    if (!in || !settings) {
        std::cerr << "vrix-bench: cannot read settings from " << *settingsFile << "\n";
        return 2;
    }
    if (destination)
        settings = applyDestination(*destination, *settings);

    std::vector<fs::path> sources;
    for (const auto& input : inputs)
        collect(input, sources);

    initializeImaging();
    // One libvips worker per job by default: jobs already fill the cores, and each extra vips
    // thread holds its own buffers (a 24 MP photo to 1600 px peaks at 64 MB with one thread,
    // 128 MB with the default eight). --vips-threads 0 restores libvips's default.
    vips_concurrency_set(vipsThreads >= 0 ? vipsThreads : 1);

    PathReservations::shared().clear();
    std::atomic<std::size_t> next{0};
    std::atomic<long long> inputBytes{0};
    std::mutex printing;
    const auto countInput = [&](const fs::path& source) {
        std::error_code error;
        const auto size = fs::file_size(source, error);
        if (!error)
            inputBytes += static_cast<long long>(size);
    };
    const auto start = std::chrono::steady_clock::now();
    if (!destination && settings->format == OutputFormat::pdfMerged) {
        std::vector<MergeSource> admitted;
        for (const auto& source : sources) {
            const FileKind kind = fileKind(source);
            const ItemPlan plan = bench::planFor(source, kind, *settings, std::nullopt);
            if (plan.kind == ItemPlan::Kind::convert) {
                admitted.push_back({source, kind});
                countInput(source);
            } else {
                std::cout << "error " << source.string() << ": " << plan.reason << "\n";
            }
        }
        try {
            const fs::path merged = mergeIntoPDF(admitted, *settings);
            std::cout << "ok " << admitted.size() << " files -> " << merged.string() << "\n";
        } catch (const std::exception& error) {
            std::cout << "error merge: " << error.what() << "\n";
        }
    } else {
        const auto worker = [&] {
            for (std::size_t index = next++; index < sources.size(); index = next++) {
                const fs::path& source = sources[index];
                std::string line;
                try {
                    const FileKind kind = fileKind(source);
                    const ItemPlan plan = bench::planFor(source, kind, *settings, destination);
                    const auto outputs = bench::runJob(source, kind, plan, *settings);
                    line.append("ok ").append(source.string()).append(" ->");
                    for (const auto& output : outputs)
                        line.append(" ").append(output.string());
                    countInput(source);
                } catch (const std::exception& error) {
                    line.append("error ").append(source.string()).append(": ").append(error.what());
                }
                std::lock_guard guard(printing);
                std::cout << line << "\n";
            }
        };
        std::vector<std::thread> threads;
        for (int i = 0; i < jobs; ++i)
            threads.emplace_back(worker);
        for (auto& thread : threads)
            thread.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char summary[160];
    std::snprintf(summary, sizeof summary, "files/s=%.2f MB/s=%.2f peak_rss_mb=%.1f",
                  static_cast<double>(sources.size()) / seconds,
                  static_cast<double>(inputBytes.load()) / 1e6 / seconds,
                  static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::cout << summary << std::endl;
    return 0;
}
