#pragma once
// A PDF drawing context over an in-memory buffer (cairo). Coordinates are in points with the
// origin at the page's top-left corner (cairo's convention). The document carries no creation
// date and no creator; cairo always writes its own /Producer entry.
//
// Failures never throw: drawing calls report false, finish() returns nothing, and the caller
// turns that into its own error. One writer belongs to one thread at a time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vrix {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// 8-bit pixels, interleaved, not premultiplied: 1 band gray, 2 gray+alpha, 3 RGB, 4 RGBA.
struct PixelBuffer {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int bands = 0;
    std::size_t stride = 0; // bytes per row
};

// The pixel size and component count read from a JPEG's frame header, or nothing when the bytes
// are not a JPEG cairo can embed.
struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 8;                // bits per sample
    unsigned char frameMarker = 0xC0; // SOF0 baseline, SOF1 extended, SOF2 progressive, ...
    // 8-bit Huffman-coded baseline, extended or progressive: what every PDF reader decodes.
    bool widelyReadable() const {
        return precision == 8 && frameMarker <= 0xC2 && (components == 1 || components == 3);
    }
};
std::optional<JpegInfo> readJpegInfo(std::string_view jpeg);

// The JPEG without its metadata segments (Exif and XMP in APP1, IPTC in APP13, comments); the
// JFIF, ICC profile and Adobe segments and the image data stay byte for byte. Nothing when the
// bytes are not a JPEG.
std::optional<std::string> jpegWithoutMetadata(std::string_view jpeg);

class PdfWriter {
public:
    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // False when the PDF surface could not be made or an earlier step failed.
    bool ok() const;

    // Starts a page of the given size in points (its media box). Ends the page before, if any.
    bool beginPage(double width, double height);
    void endPage();
    // The current page's drawing context; nullptr outside a page or after a failure.
    cairo_t* context() const { return inPage_ ? cr_ : nullptr; }

    // Draws pixels scaled into a rectangle, interpolated; alpha stays transparent.
    bool drawPixels(const PixelBuffer& pixels, const Rect& rect);
    // Embeds JPEG bytes unchanged (one DCT-encoded image) scaled into a rectangle. False when the
    // bytes are not a usable JPEG; nothing is drawn then.
    bool drawJpeg(std::string_view jpeg, const Rect& rect);

    // Ends the last page, closes the document and returns its bytes; nothing on any failure.
    // A document without pages gets one blank page of the default size.
    std::optional<std::string> finish();

    struct Sink { // where cairo streams the document
        std::string bytes;
        bool failed = false;
    };

private:
    bool paintSurface(cairo_surface_t* image, int width, int height, const Rect& rect);

    Sink sink_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    bool inPage_ = false;
    bool finished_ = false;
};

} // namespace vrix
