#pragma once
// PDF work that streams through files instead of holding whole documents in memory: documents of
// page images written as they are drawn, and the qpdf passes over them and over sources.
//
// Documents of page images, written as they are drawn: each page is a JPEG embedded
// unchanged over the whole page, with whatever the caller draws above it (cairo, points, origin
// at the top left). Bytes go to a sink as cairo produces them, so a document of any length never
// has to be held in memory. The drawing matches PdfWriter's (same surface set-up, same image
// placement), so a document made here has the bytes PdfWriter would make of the same pages.
//
// One writer belongs to one thread at a time. Failures never throw: calls report false and
// finish() reports whether the whole document reached the sink.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vrix::pdf {

class ImagePdfWriter {
public:
    // Receives the document's bytes in order; returns false to fail the document.
    using Sink = std::function<bool(std::string_view bytes)>;

    explicit ImagePdfWriter(Sink sink);
    ~ImagePdfWriter();
    ImagePdfWriter(const ImagePdfWriter&) = delete;
    ImagePdfWriter& operator=(const ImagePdfWriter&) = delete;

    bool ok() const;

    // Starts a page of the given size in points; ends the page before, if any.
    bool beginPage(double width, double height);
    // The current page's drawing context; nullptr outside a page or after a failure.
    cairo_t* context() const { return inPage_ ? cr_ : nullptr; }
    // Embeds the JPEG bytes unchanged over the whole current page. False (nothing drawn) when the
    // bytes are not a JPEG that can be embedded.
    bool drawJpegPage(std::string_view jpeg);
    void endPage();

    // Ends the last page and closes the document: true when every byte reached the sink.
    bool finish();

private:
    friend struct ImagePdfWriterSink;
    bool deliver(std::string_view bytes);

    Sink sink_;
    bool sinkFailed_ = false;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    bool inPage_ = false;
    bool finished_ = false;
};

// The document read from `in` with text render mode 3 (invisible) set at the start of every text
// object of every page and without a document information dictionary, written to `out`: the
// streamed counterpart of makeTextInvisible (pdf_rewrite.h), with the same bytes for the same
// document. Stream data is copied one stream at a time. False when the input does not open or
// the output cannot be written.
bool makeTextInvisible(std::FILE* in, std::FILE* out);

// The file re-saved without its document information dictionary and its XMP metadata stream,
// written to `out`: the streamed counterpart of resaveWithoutAttributes (pdf_rewrite.h), with the
// same bytes. False when the file does not open or the output cannot be written.
bool resaveWithoutAttributes(const std::filesystem::path& file, std::FILE* out);

} // namespace vrix::pdf
