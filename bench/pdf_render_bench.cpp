// Document to PDF speed: reads each file as the conversion does (loadDocument: plain text,
// Markdown, RTF, DOC, DOCX, ODT, HTML...) and renders it to PDF in process; --synthetic MB adds a
// generated plain text and --line UNIT MB one huge Markdown line. Prints the read and total
// times, page count and size of each, and the process's peak memory at the end.
//
//   pdf_render_bench [--repeat N] [--out DIR] [--synthetic MB] [--line UNIT MB]
//                    [--page-numbers] FILE...
//   pdf_render_bench [--repeat N] [--max-kb N] [--full-page] --image FILE...

#include "engine/conversion_error.h"
#include "engine/documents.h"
#include "engine/markdown.h"
#include "engine/pdf_pages.h"
#include "model/options.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace vrix;

// Deterministic text: the fixed seed and the linear congruential step give the same bytes each
// time, so timings compare across runs. Lines run from 5 to 114 words, and the accented words add
// multi-byte UTF-8. The text can overshoot the requested size by up to one line, which the extra
// 200 bytes of reserve partly cover.
std::string syntheticText(std::size_t bytes) {
    static const char* words[] = {"lorem",  "ipsum",  "dolor",      "sit",     "amet",
                                  "città",  "perché", "consegna",   "fattura", "documento",
                                  "pagina", "testo",  "convertire", "rapido",  "qualità"};
    std::string text;
    text.reserve(bytes + 200);
    unsigned seed = 12345;
    // Returns 15 bits of the new seed (bits 16 to 30), so values run from 0 to 32767.
    auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    while (text.size() < bytes) {
        const unsigned count = 5 + next() % 110;
        for (unsigned w = 0; w < count; ++w) {
            // The modulus must stay equal to the number of entries in words.
            text += words[next() % 15];
            text += w + 1 < count ? ' ' : '\n';
        }
    }
    return text;
}

// The whole text becomes one run with a single set of attributes, after invalid UTF-8 is
// sanitized.
AttributedString plainDocument(const std::string& text, const DocumentOptions& options) {
    TextAttributes a;
    a.font = textFont(options);
    a.foreground = Color::black();
    ParagraphStyle style;
    style.lineSpacing = 2;
    a.paragraphStyle = style;
    return AttributedString(sanitizeUtf8(text), a);
}

// Counts "/Type /Page" keys but skips "/Type /Pages" tree nodes by rejecting a following 's'. For
// example, "/Type /Page>>" counts and "/Type /Pages" does not. A match that ends exactly at the
// end of the string is not counted.
int pageCount(const std::string& pdf) {
    int pages = 0;
    const std::string key = "/Type /Page";
    for (std::size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1))
        if (at + key.size() < pdf.size() && pdf[at + key.size()] != 's')
            ++pages;
    return pages;
}

} // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    std::filesystem::path outDir;
    // name, contents; empty contents with a path name: read through loadDocument.
    std::vector<std::pair<std::string, std::string>> inputs;
    DocumentOptions options;
    ImageOptions imageOptions;
    std::vector<std::filesystem::path> images; // image pages: --image FILE [--max-kb N]
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg == "--page-numbers") {
            options.pageNumbers = true;
        } else if (arg == "--synthetic" && i + 1 < argc) {
            // The name keeps the argument text, so "--synthetic 2" gives "synthetic-2MB.txt",
            // holding at least 2 MiB.
            const double mb = std::atof(argv[++i]);
            inputs.emplace_back("synthetic-" + std::string(argv[i]) + "MB.txt",
                                syntheticText(static_cast<std::size_t>(mb * 1024 * 1024)));
        } else if (arg == "--line" && i + 2 < argc) {
            // One huge Markdown line: UNIT repeated up to MB megabytes.
            const std::string unit = argv[++i];
            const double mb = std::atof(argv[++i]);
            std::string line;
            while (line.size() < static_cast<std::size_t>(mb * 1024 * 1024))
                line += unit;
            // argv[i] is now the MB argument, so "--line ab 1" is named "line-1MB.md"; the .md
            // extension later sends it through renderMarkdown.
            inputs.emplace_back("line-" + std::string(argv[i]) + "MB.md", std::move(line));
        } else if (arg == "--image" && i + 1 < argc) {
            images.emplace_back(argv[++i]);
        } else if (arg == "--max-kb" && i + 1 < argc) {
            imageOptions.maxKB = std::atoll(argv[++i]);
        } else if (arg == "--full-page") {
            options.imagePage = ImagePageMode::fullPage;
        } else {
            // Any other argument is a path, and its empty contents mark it to be read through
            // loadDocument.
            inputs.emplace_back(arg, std::string());
        }
    }
    if (!images.empty())
        std::printf("%-32s %10s %10s %10s\n", "image", "bytes", "pdf bytes", "best ms");
    for (const std::filesystem::path& image : images) {
        // The best time of the repeats is kept; the PDF kept is the last one built.
        double best = 1e30;
        std::string pdf;
        // Only a ConversionError skips the image; other exceptions end the program.
        try {
            for (int r = 0; r < repeat; ++r) {
                const auto t0 = std::chrono::steady_clock::now();
                pdf = imagePagePDF(image, imageOptions, options);
                const auto t1 = std::chrono::steady_clock::now();
                best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        } catch (const ConversionError& e) {
            std::printf("%-32s %s\n", image.filename().string().c_str(), e.what());
            continue;
        }
        // With the error_code overload, a file whose size cannot be read prints as the largest
        // uintmax_t instead of throwing.
        std::error_code ec;
        std::printf("%-32s %10ju %10zu %10.1f\n", image.filename().string().c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(image, ec)), pdf.size(),
                    best);
    }
    // A run with only images ends here without the usage message.
    if (!images.empty() && inputs.empty())
        return 0;
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: pdf_render_bench [--repeat N] [--out DIR] [--synthetic MB] "
                             "[--page-numbers] FILE...\n");
        return 2;
    }

    std::printf("%-32s %10s %7s %10s %10s %10s\n", "file", "bytes", "pages", "pdf bytes", "read ms",
                "total ms");
    for (const auto& [name, contents] : inputs) {
        std::string ext = std::filesystem::path(name).extension().string();
        // The extension is lowercased, so ".MD" counts as Markdown too.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        const bool markdown =
            ext == ".md" || ext == ".markdown" || ext == ".mdown" || ext == ".mkd";
        double best = 1e30;
        double bestRead = 1e30;
        std::string pdf;
        // An in-memory input whose contents are empty, such as "--synthetic 0", is taken as a path
        // as well.
        const bool fromFile = contents.empty();
        std::error_code ec;
        const std::size_t bytes =
            fromFile ? static_cast<std::size_t>(std::filesystem::file_size(name, ec))
                     : contents.size();
        bool failed = false;
        // Read time and total time are each minimized on their own, so the two best values may
        // come from different repeats.
        for (int r = 0; r < repeat && !failed; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            AttributedString text;
            try {
                // A file goes through loadDocument whatever its extension; in-memory text goes to
                // renderMarkdown or plainDocument depending on the extension.
                text = fromFile   ? loadDocument(name, options)
                       : markdown ? renderMarkdown(contents, textFont(options), false)
                                  : plainDocument(contents, options);
            } catch (const ConversionError& e) {
                std::printf("%-32s %s\n", std::filesystem::path(name).filename().string().c_str(),
                            e.what());
                failed = true;
                break;
            }
            const auto tText = std::chrono::steady_clock::now();
            // Rendering is outside the try, so its errors are not caught here.
            pdf = renderPDF(text, options);
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
            bestRead =
                std::min(bestRead, std::chrono::duration<double, std::milli>(tText - t0).count());
        }
        if (failed)
            continue;
        // The page count comes from the last repeat's PDF.
        std::printf("%-32s %10zu %7d %10zu %10.1f %10.1f\n",
                    std::filesystem::path(name).filename().string().c_str(), bytes, pageCount(pdf),
                    pdf.size(), bestRead, best);
        if (!outDir.empty()) {
            // The output name appends .pdf to the full file name: report.docx becomes
            // report.docx.pdf.
            std::ofstream out(outDir / (std::filesystem::path(name).filename().string() + ".pdf"),
                              std::ios::binary);
            out << pdf;
        }
    }
    // The peak covers the whole process, including every input and image page before it, not the
    // last file alone.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
