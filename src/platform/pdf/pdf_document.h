#pragma once
// A read-only PDF document: pages, their boxes and rotation, rendering into a bitmap, and
// the text of a page with the bounds of each line. Backed by poppler; poppler's own error
// printing is silenced, so a damaged file never writes to the terminal.

#include "platform/pdf/page_bitmap.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vrix::pdf {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// One line of a page's text. bounds are in points with the origin at the top left of the
// page as displayed (crop box applied, unrotated pages only are meaningful to callers).
struct TextLine {
    std::string text;
    Rect bounds;
};

enum class OpenError { none, unreadable, locked };

class PdfDocument {
public:
    // Opens a file. On failure the result is empty and error says why: a file that needs a
    // user password is `locked`; anything else that does not open as a PDF is `unreadable`.
    static std::unique_ptr<PdfDocument> open(const std::filesystem::path& file, OpenError& error);

    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    int pageCount() const;

    // Everything below takes a 0-based page index; an index poppler cannot load yields
    // nothing (or an empty value).
    bool hasPage(int index) const;

    // The crop box in PDF coordinates (origin at the lower left).
    std::optional<Rect> cropBox(int index) const;

    // The page's /Rotate normalised to 0, 90, 180 or 270.
    int rotation(int index) const;

    // The page's size in points as displayed: the crop box, swapped on a quarter turn.
    std::optional<std::pair<double, double>> displaySize(int index) const;

    // Renders the page over white into a width x height bitmap at `scale` pixels per point,
    // rotation and crop box applied. Nothing when the size is empty or beyond the bitmap limits
    // (see PageBitmap::fits), or when the page is missing.
    std::optional<PageBitmap> render(int index, double scale, int width, int height) const;

    // The page's text, lines separated by newlines; empty when it has none.
    std::string text(int index) const;

    // The whole document's text, pages separated by newlines.
    std::string fullText() const;

    // The page's text split into lines, each with the union of its characters' bounds. Lines
    // are trimmed of white space at both ends; empty lines are left out.
    std::vector<TextLine> textLines(int index) const;

private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace vrix::pdf
