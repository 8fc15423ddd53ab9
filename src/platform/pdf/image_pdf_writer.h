#pragma once
// Builds a PDF in memory from page images given as JPEG bytes, which are embedded unchanged,
// with lines of text laid over them. Coordinates are in points with the origin at the lower
// left of the page, as in PDF.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vrix::pdf {

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
};

// Reads the frame header of JPEG bytes; nothing when they are not a baseline or progressive
// JPEG with a usable size.
std::optional<JpegInfo> readJpegInfo(std::string_view jpeg);

class ImagePdfWriter {
public:
    // A writer whose first page defaults to the given size. ok() is false when no PDF
    // surface could be made.
    ImagePdfWriter(double defaultWidth, double defaultHeight);
    ~ImagePdfWriter();
    ImagePdfWriter(const ImagePdfWriter&) = delete;
    ImagePdfWriter& operator=(const ImagePdfWriter&) = delete;

    bool ok() const;

    void beginPage(double width, double height);
    // Draws the JPEG stretched over (x, y, width, height). False, and nothing drawn, when the
    // bytes are not a JPEG.
    bool drawJpeg(std::string_view jpeg, double x, double y, double width, double height);

    // The advance width of a single line of text in the named font at `size` points.
    double textWidth(std::string_view text, const std::string& family, double size);
    // Draws a single line with its baseline starting at (x, y), stretched horizontally by
    // xScale.
    void drawText(std::string_view text, const std::string& family, double size, double x, double y,
                  double xScale);
    void endPage();

    // Closes the document. With invisibleText every text object is set to render mode 3.
    // Nothing when the PDF could not be completed.
    std::optional<std::string> finish(bool invisibleText);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vrix::pdf
