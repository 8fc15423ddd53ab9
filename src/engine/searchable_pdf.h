#pragma once
// The PDF output of a PDF source. Without a size limit, or when the source already fits, the
// document is re-saved without its attributes. Otherwise it is rebuilt from page images at
// falling resolutions and JPEG qualities until it fits, with each page's text laid over its
// image as invisible text, so the lighter PDF stays searchable and selectable.

#include "model/options.h"

#include <filesystem>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace vrix::SearchablePDF {

// One line of text; rect is in the output page's points, origin at the lower left.
struct Line {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// One output page: its image as JPEG bytes, its size in points, its text.
struct Page {
    std::string jpeg;
    double width = 0;
    double height = 0;
    std::vector<Line> lines;
};

struct Rung {
    int dpi;
    std::vector<double> qualities;
};

// The resolutions and qualities tried, in order.
const std::vector<Rung>& ladder();

// What one compress call did, for tests and measurements.
struct Trace {
    struct Step {
        int dpi;
        double quality;
        long long jpegBytes; // the page images' total; when given up, the total when it was
        long long pdfBytes;  // -1 when no PDF was built of it (passed over, or a candidate that
                             // never had to be built: its images alone outweighed the answer)
        bool gaveUp = false; // given up before all its pages were encoded: already over the limit
    };
    // What was returned instead of the candidate when nothing fitted.
    enum class Kept { none, resavedSource, source };
    bool quickPath = false;
    Kept kept = Kept::none;
    int threads = 0; // pages of a rung made at once, at most
    struct Seconds {
        double text = 0;  // collecting the text of every page
        double pages = 0; // rendering and encoding the rungs' pages
        double build = 0; // building PDFs
    } seconds;
    std::vector<Step> steps; // every quality of every rung reached on the full path, in order
};

// The bytes of the output PDF. limit is in bytes (LLONG_MAX for no limit); of the options only
// grayscale is used. When no PDF fits, the answer is the smallest of the smallest PDF built, the
// source re-saved without its attributes and the source's own bytes: never more than the user
// gave. Pages of a rung are made side by side by the process's page workers, shared with the
// other conversions, and the calling thread (see page_workers.h); page images, text and PDFs wait
// in temporary files, not in memory, so memory does not grow with the page count. A rung is given
// up as soon as every quality of it is over the limit with a candidate in hand, and the first PDF,
// when its images alone are over the limit, is built only if its size is ever needed. Throws
// ConversionError cannotRead, locked, formatUnavailable or cannotWrite (also when no temporary file
// can be made).
std::string compress(const std::filesystem::path& source, long long limit,
                     const ImageOptions& options, Trace* trace = nullptr);

// A PDF of the pages: each image over its whole page, the text invisible above it.
// Throws ConversionError::cannotWrite.
std::string makePDF(const std::vector<Page>& pages);

// Draws the lines as text stretched to each line's width on a page pageHeight points tall. The
// text is made invisible when the document is finished (makePDF), not here.
void drawInvisibleText(const std::vector<Line>& lines, cairo_t* context, double pageHeight);

} // namespace vrix::SearchablePDF
