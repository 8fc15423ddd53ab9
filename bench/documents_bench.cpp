// Documents benchmark: reading each document of a folder (the test corpus by default) and
// writing it as HTML, DOCX and RTF, in process; then reading generated large DOCX and RTF files
// with the peak memory of each read measured in a child process.
//
//   documents_bench [folder] [--runs N] [--large-mb M]
//   documents_bench --export SOURCE OUTBASE   (writes OUTBASE.txt/.docx/.rtf/.html for the
//                                              LibreOffice check script)

#include "engine/documents.h"
#include "platform/documents/document_writers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vrix;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Wall time in seconds from start to now, on the steady clock.
double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs f runs times and returns the middle timing of the sorted list; for an even count it takes
// the upper one, so runs = 4 returns the third smallest.
template <typename F> double median(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(seconds(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Builds styled text from a fixed word list, repeatable for a given seed, adding whole sentences
// until its length reaches targetBytes; the extra 1024 reserved leaves room for the last
// sentence's overshoot.
AttributedString largeText(size_t targetBytes, unsigned seed) {
    static const char* const words[] = {
        "convert", "document", "paragraph", "the",   "of",    "and",    "style", "bold",
        "colour",  "Città",    "naïve",     "€",     "page",  "margin", "font",  "size",
        "run",     "table",    "list",      "item",  "quick", "brown",  "fox",   "jumps",
        "over",    "lazy",     "dog",       "lorem", "ipsum", "dolor"};
    std::mt19937 random(seed);
    AttributedString text;
    text.reserve(targetBytes + 1024);
    TextAttributes plain;
    plain.font = Font{"serif", 12, false, false};
    TextAttributes bold = plain;
    bold.font->bold = true;
    TextAttributes red = plain;
    red.foreground = Color::rgba(1, 0, 0);
    std::string sentence;
    while (text.length() < targetBytes) {
        sentence.clear();
        // Each sentence has 8 to 27 words.
        const int count = 8 + static_cast<int>(random() % 20);
        for (int i = 0; i < count; ++i) {
            sentence += words[random() % (sizeof words / sizeof words[0])];
            sentence += ' ';
        }
        // About one sentence in ten is bold, one in ten red and the rest plain; about one in six
        // is followed by a line break.
        const unsigned pick = random() % 10;
        text.append(sentence, pick == 0 ? bold : pick == 1 ? red : plain);
        if (random() % 6 == 0)
            text.append("\n", plain);
    }
    return text;
}

// Runs f in a child process and returns the child's peak resident memory in bytes.
template <typename F> long childPeakBytes(F&& f) {
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss * 1024L;
}

} // namespace

// Loads once and writes the same text to base plus each of four extensions; any exception while
// loading or writing prints the source and message and returns 1.
int exportDocument(const fs::path& source, const std::string& base) {
    try {
        const AttributedString text = loadDocument(source, DocumentOptions{});
        const std::pair<OutputFormat, const char*> outputs[] = {{OutputFormat::txt, ".txt"},
                                                                {OutputFormat::docx, ".docx"},
                                                                {OutputFormat::rtf, ".rtf"},
                                                                {OutputFormat::html, ".html"}};
        for (const auto& [format, extension] : outputs) {
            std::ofstream(base + extension, std::ios::binary) << documentData(text, format);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", source.c_str(), error.what());
        return 1;
    }
}

int main(int argc, char** argv) {
    // The export form is taken only with exactly two operands after --export.
    if (argc == 4 && std::string(argv[1]) == "--export") {
        return exportDocument(argv[2], argv[3]);
    }
    // The corpus sits beside the checkout; run from the repository root.
    fs::path folder = "../shared/corpus/docs";
    int runs = 5;
    double largeMegabytes = 5;
    // Any argument that is not a known option becomes the folder, so the last one wins; --runs is
    // at least 1.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--large-mb" && i + 1 < argc)
            largeMegabytes = std::atof(argv[++i]);
        else
            folder = arg;
    }
    const DocumentOptions options;

    std::printf("%-32s %9s %9s %9s %9s %9s\n", "file", "bytes", "read s", "+html s", "+docx s",
                "+rtf s");
    std::vector<fs::path> files;
    // Only the folder's direct entries are listed, sorted so the table's order is the same on
    // every run.
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    double worst = 0;
    for (const fs::path& file : files) {
        AttributedString text;
        // This first load is untimed; a file that throws prints its message with a dash for bytes
        // and is skipped.
        try {
            text = loadDocument(file, options);
        } catch (const std::exception& error) {
            std::printf("%-32s %9s %s\n", file.filename().c_str(), "-", error.what());
            continue;
        }
        const double read = median(runs, [&] { text = loadDocument(file, options); });
        double per[3];
        const OutputFormat formats[] = {OutputFormat::html, OutputFormat::docx, OutputFormat::rtf};
        for (int k = 0; k < 3; ++k) {
            // Each column adds the read median to the write median, so it is the time of a whole
            // conversion; worst keeps the largest over every file and format.
            per[k] = read + median(runs, [&] { (void)documentData(text, formats[k]); });
            worst = std::max(worst, per[k]);
        }
        std::printf("%-32s %9ju %9.4f %9.4f %9.4f %9.4f\n", file.filename().c_str(),
                    static_cast<std::uintmax_t>(fs::file_size(file)), read, per[0], per[1], per[2]);
    }
    std::printf("slowest whole conversion (read + write): %.4f s\n\n", worst);

    // Large generated files: the text grows until the written file reaches the target size.
    const fs::path temp = fs::temp_directory_path() / ("vrix-docbench-" + std::to_string(getpid()));
    fs::create_directories(temp);
    // The peak of a child that does nothing is subtracted from each read's peak, leaving what the
    // load itself added.
    const long baseline = childPeakBytes([] {});
    for (const OutputFormat format : {OutputFormat::docx, OutputFormat::rtf}) {
        const size_t target = static_cast<size_t>(largeMegabytes * 1024 * 1024);
        // Starts from a quarter of the target in text, then grows it until the written file
        // reaches the target.
        size_t textBytes = target / 4;
        std::string bytes;
        while (true) {
            bytes = documentData(largeText(textBytes, 7), format);
            if (bytes.size() >= target)
                break;
            // Scales by how far the output fell short, plus 4096 so it always grows: for a 5 MB
            // target (5242880), text of 1310720 that writes 3000000 bytes gives 2290649 + 4096 =
            // 2294745 next.
            textBytes = textBytes * target / bytes.size() + 4096;
        }
        const fs::path file = temp / (format == OutputFormat::docx ? "large.docx" : "large.rtf");
        std::ofstream(file, std::ios::binary) << bytes;
        AttributedString loaded;
        const double read =
            median(std::min(runs, 3), [&] { loaded = loadDocument(file, options); });
        std::printf("%-10s holds %.1f MB of text in %zu runs\n", file.filename().c_str(),
                    loaded.length() / 1048576.0, loaded.runs().size());
        // The loaded text is dropped before the fork so the child does not start from a process
        // still holding it.
        loaded = AttributedString();
        const long peak = childPeakBytes([&] { (void)loadDocument(file, options); });
        // The last figure divides the peak above the baseline by the file's size in bytes.
        std::printf("%-10s %6.2f MB  read %.3f s  peak memory %.1f MB over a %.1f MB baseline "
                    "(%.1f x the file)\n",
                    file.filename().c_str(), bytes.size() / 1048576.0, read,
                    (peak - baseline) / 1048576.0, baseline / 1048576.0,
                    static_cast<double>(peak - baseline) / static_cast<double>(bytes.size()));
    }
    // Removes the generated large files together with their folder.
    fs::remove_all(temp);
    return 0;
}
