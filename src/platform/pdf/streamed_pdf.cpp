/*
 * Streams an image-only PDF through cairo to a caller's sink, and rewrites PDFs between stdio
 * files with qpdf. ImagePdfWriter owns a cairo PDF surface whose write callback forwards every
 * chunk to the sink through deliver. The first failing or throwing sink call sets sinkFailed_,
 * which fails every later write. Callers call beginPage, then drawJpegPage, then beginPage again
 * or finish; finish ends the open page, finishes the surface and reports whether every byte
 * reached the sink. The qpdf functions match pdf_rewrite.cpp but write to a FILE instead of
 * memory.
 */
#include "platform/pdf/streamed_pdf.h"

#include "platform/pdfwrite/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace vrix::pdf {

namespace {

// PdfWriter's default page, used only for a document that ends without any page.
constexpr double defaultPageWidth = 595.28;
constexpr double defaultPageHeight = 841.89;

// Writes "3 Tr" right after every BT, as pdf_rewrite.cpp does for documents in memory.
class InvisibleTextFilter : public QPDFObjectHandle::TokenFilter {
public:
    void handleToken(QPDFTokenizer::Token const& token) override {
        writeToken(token);
        if (token.getType() == QPDFTokenizer::tt_word && token.getValue() == "BT") {
            write("\n3 Tr\n");
        }
    }
};

void dropDocumentAttributes(QPDF& pdf) {
    QPDFObjectHandle trailer = pdf.getTrailer();
    if (trailer.hasKey("/Info")) {
        trailer.removeKey("/Info");
    }
    QPDFObjectHandle root = pdf.getRoot();
    if (root.isDictionary() && root.hasKey("/Metadata")) {
        root.removeKey("/Metadata");
    }
}

} // namespace

// Gives cairo a plain function to call; the closure is the ImagePdfWriter that created the
// surface.
struct ImagePdfWriterSink {
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* writer = static_cast<ImagePdfWriter*>(closure);
        return writer->deliver(std::string_view(reinterpret_cast<const char*>(data), length))
                   ? CAIRO_STATUS_SUCCESS
                   : CAIRO_STATUS_WRITE_ERROR;
    }
};

ImagePdfWriter::ImagePdfWriter(Sink sink) : sink_(std::move(sink)) {
    surface_ = cairo_pdf_surface_create_for_stream(&ImagePdfWriterSink::write, this,
                                                   defaultPageWidth, defaultPageHeight);
    // After a failed surface no context is made, and ok() fails on the surface status.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    // An empty creation date leaves the entry out (cairo writes the current time otherwise).
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cr_ = cairo_create(surface_);
}

ImagePdfWriter::~ImagePdfWriter() {
    if (cr_) {
        cairo_destroy(cr_);
    }
    if (surface_) {
        // A writer dropped without finish still finishes the surface, so cairo emits what it holds
        // to the sink.
        if (!finished_) {
            cairo_surface_finish(surface_);
        }
        cairo_surface_destroy(surface_);
    }
}

bool ImagePdfWriter::deliver(std::string_view bytes) {
    // After one failure nothing more is sent, so the sink never gets bytes after a gap.
    if (sinkFailed_) {
        return false;
    }
    // A throwing sink counts as one that returned false, and the exception does not pass back into
    // cairo's C code.
    try {
        if (sink_(bytes)) {
            return true;
        }
    } catch (...) {
    }
    sinkFailed_ = true;
    return false;
}

bool ImagePdfWriter::ok() const {
    return surface_ && cr_ && !sinkFailed_ &&
           cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS &&
           cairo_status(cr_) == CAIRO_STATUS_SUCCESS && !finished_;
}

bool ImagePdfWriter::beginPage(double width, double height) {
    // Starting a page closes any open one, so pages can be begun back to back.
    if (inPage_) {
        endPage();
    }
    // The !(x > 0) tests also reject NaN sizes.
    if (!ok() || !(width > 0) || !(height > 0)) {
        return false;
    }
    // The size is set before anything is drawn on this page, as cairo needs for a page size
    // change.
    cairo_pdf_surface_set_size(surface_, width, height);
    pageWidth_ = width;
    pageHeight_ = height;
    inPage_ = true;
    return ok();
}

bool ImagePdfWriter::drawJpegPage(std::string_view jpeg) {
    if (!inPage_ || !ok()) {
        return false;
    }
    const std::optional<JpegInfo> info = readJpegInfo(jpeg);
    if (!info) {
        return false;
    }
    // The surface only carries the JPEG: cairo embeds the attached bytes as they are, with the
    // JPEG's own pixel size. One pixel stretched over the page places it as PdfWriter's surface
    // of the JPEG's size does.
    constexpr int side = 1;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    // Cairo keeps the mime data after this call, so it gets its own malloc'd copy, freed with
    // std::free when the image surface goes; the caller's bytes may go away at once.
    auto* copy = static_cast<unsigned char*>(std::malloc(jpeg.size()));
    if (!copy) {
        cairo_surface_destroy(image);
        return false;
    }
    std::memcpy(copy, jpeg.data(), jpeg.size());
    if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG, copy, jpeg.size(), std::free,
                                    copy) != CAIRO_STATUS_SUCCESS) {
        std::free(copy);
        cairo_surface_destroy(image);
        return false;
    }
    cairo_save(cr_);
    cairo_translate(cr_, 0, 0);
    // With side 1 the scale is the page size itself: a 595 x 842 page stretches the unit square
    // over the whole page.
    cairo_scale(cr_, pageWidth_ / side, pageHeight_ / side);
    cairo_set_source_surface(cr_, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr_, 0, 0, side, side);
    cairo_fill(cr_);
    cairo_restore(cr_);
    // The source pattern holds its own reference to the image, so releasing it here does not drop
    // the drawing.
    cairo_surface_destroy(image);
    return ok();
}

void ImagePdfWriter::endPage() {
    if (!inPage_) {
        return;
    }
    // cairo_show_page emits the page, and the next page starts blank.
    cairo_show_page(cr_);
    inPage_ = false;
}

bool ImagePdfWriter::finish() {
    if (!ok()) {
        return false;
    }
    endPage();
    // The context goes before the surface is finished, and cr_ is nulled so the destructor does
    // not destroy it again.
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    finished_ = true;
    // finished_ makes ok() false, so a second finish returns false.
    return !sinkFailed_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

bool makeTextInvisible(std::FILE* in, std::FILE* out) {
    if (!in || !out) {
        return false;
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // false leaves the FILE open; the caller owns both streams.
        pdf.processFile("page images", in, false);
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            page.addContentTokenFilter(std::make_shared<InvisibleTextFilter>());
        }
        dropDocumentAttributes(pdf);
        QPDFWriter writer(pdf);
        writer.setOutputFile("lighter PDF", out, false);
        writer.setCompressStreams(true);
        writer.write();
        // The flush and error-flag check catch write failures that stdio buffered until after qpdf
        // returned.
        return std::fflush(out) == 0 && !std::ferror(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool resaveWithoutAttributes(const std::filesystem::path& file, std::FILE* out) {
    if (!out) {
        return false;
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(file.c_str());
        // Asking for the root makes a file without a usable catalog throw and return false here.
        pdf.getRoot();
        dropDocumentAttributes(pdf);
        QPDFWriter writer(pdf);
        writer.setOutputFile("re-saved PDF", out, false);
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        return std::fflush(out) == 0 && !std::ferror(out);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vrix::pdf
