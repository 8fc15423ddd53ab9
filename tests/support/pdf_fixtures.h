/*
 * Builds PDF bytes from page descriptions with cairo, edits the parsed documents with qpdf, and
 * runs command-line tools through the shell to encrypt a file and extract its text. makePdf turns
 * FixturePage values into bytes, painting each page's noise background, then its black boxes, then
 * its text lines. editPdf parses such bytes, runs a caller's edit such as setRotation, setCropBox,
 * setAbsurdSize or addDocumentAttributes, and serializes the result through writeQpdf. The file
 * helpers and quoted paths feed encrypt and pdftotext.
 */
#pragma once
// Small PDFs made in the tests with cairo, edited with qpdf, and helpers to run the command
// line tools that check our output.

#define POINTERHOLDER_TRANSITION 4

#include "support/temp_dir.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vrix::fixtures {

namespace fs = std::filesystem;

// Writes the bytes unchanged in binary mode and truncates any existing file.
inline void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns an empty string when the file cannot be opened.
inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Runs a shell command and returns its standard output.
inline std::string commandOutput(const std::string& command) {
    // Returns an empty string when popen fails. Only standard output is captured; standard error
    // goes to the test's own stream.
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return output;
    }
    char chunk[4096];
    std::size_t read = 0;
    // Reads 4096-byte chunks until fread returns 0 at end of output. pclose then waits for the
    // command, and its exit status is discarded.
    while ((read = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, read);
    }
    pclose(pipe);
    return output;
}

// Single quotes make the shell take spaces and most special characters in the path literally; the
// path text itself is not changed.
inline std::string quoted(const fs::path& file) {
    std::string result = "'";
    result += file.string();
    result += '\'';
    return result;
}

// One line of text drawn at a baseline point. The single grey level is used for red, green and
// blue alike.
struct Text {
    std::string text;
    double x = 0; // baseline start, points from the top left
    double y = 0;
    double size = 24;
    double grey = 0; // 0 black, 1 white
};

// A rectangle filled in black, measured in points like Text.
struct Box {
    double x = 0; // points from the top left
    double y = 0;
    double width = 0;
    double height = 0;
};

// The default size is an A4 portrait page in points. A noisePixels of 0 means the page has no
// background image.
struct FixturePage {
    double width = 595.28;
    double height = 841.89;
    std::vector<Text> texts;
    std::vector<Box> blackBoxes;
    int noisePixels = 0; // a noise image of this many pixels a side over the whole page
    unsigned noiseSeed = 1;
};

// Cairo's write callback: it appends each chunk to the std::string passed as the closure and
// always reports success.
inline cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// pages must not be empty, because front() sizes the surface. Each page's own size is set before
// anything is drawn on it, and the painting order keeps text above boxes and noise.
inline std::string makePdf(const std::vector<FixturePage>& pages) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        appendBytes, &bytes, pages.front().width, pages.front().height);
    cairo_t* cr = cairo_create(surface);
    for (const auto& page : pages) {
        cairo_pdf_surface_set_size(surface, page.width, page.height);
        if (page.noisePixels > 0) {
            const int side = page.noisePixels;
            // RGB24 uses 4 bytes per pixel and a stride that can exceed side*4. The inner loop
            // fills all 4 bytes of each pixel, including the unused one.
            cairo_surface_t* noise = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
            std::mt19937 random(page.noiseSeed);
            unsigned char* data = cairo_image_surface_get_data(noise);
            const int stride = cairo_image_surface_get_stride(noise);
            for (int y = 0; y < side; ++y) {
                // x walks bytes, so the pixel column is x/4. For example, byte x=40 on row y=20
                // gives (10+20)/3 % 200 = 10, plus a random 0 to 55.
                for (int x = 0; x < side * 4; ++x) {
                    // Smooth gradients plus noise, like a photo.
                    data[y * stride + x] =
                        static_cast<unsigned char>((x / 4 + y) / 3 % 200 + random() % 56);
                }
            }
            // Cairo must be told that the raw data changed before the surface is used as a source.
            cairo_surface_mark_dirty(noise);
            cairo_save(cr);
            // The scale stretches the side×side image over the whole page; save and restore keep
            // the scale from reaching the boxes and text.
            cairo_scale(cr, page.width / side, page.height / side);
            cairo_set_source_surface(cr, noise, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(noise);
        }
        // Boxes are always black; each text line sets its own grey afterwards.
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (const auto& box : page.blackBoxes) {
            cairo_rectangle(cr, box.x, box.y, box.width, box.height);
            cairo_fill(cr);
        }
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        for (const auto& text : page.texts) {
            cairo_set_source_rgb(cr, text.grey, text.grey, text.grey);
            cairo_set_font_size(cr, text.size);
            cairo_move_to(cr, text.x, text.y);
            cairo_show_text(cr, text.text.c_str());
        }
        // Ends the page. The next iteration's cairo_pdf_surface_set_size applies to the new page.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing flushes the rest of the PDF through appendBytes, so it must run before bytes is
    // returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

inline std::string writeQpdf(QPDF& pdf) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    // getBuffer hands ownership of the buffer to the caller, and the unique_ptr frees it after the
    // copy into the string.
    std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// The document after an edit made with qpdf.
inline std::string editPdf(const std::string& bytes, const std::function<void(QPDF&)>& edit) {
    QPDF pdf;
    // "fixture" is only the description that qpdf uses in its messages.
    pdf.processMemoryFile("fixture", bytes.data(), bytes.size());
    edit(pdf);
    return writeQpdf(pdf);
}

// The index is zero-based, and at() throws std::out_of_range for a page that does not exist.
inline QPDFObjectHandle pageObject(QPDF& pdf, int index) {
    return QPDFPageDocumentHelper(pdf)
        .getAllPages()
        .at(static_cast<std::size_t>(index))
        .getObjectHandle();
}

// The key is set on the page object itself, so it overrides any value inherited from the page
// tree. degrees is not checked.
inline void setRotation(QPDF& pdf, int index, int degrees) {
    pageObject(pdf, index).replaceKey("/Rotate", QPDFObjectHandle::newInteger(degrees));
}

// The box is lower-left x, y and upper-right x, y in PDF points, with the origin at the bottom
// left. Each real is written with 2 decimal places.
inline void setCropBox(QPDF& pdf, int index, double x1, double y1, double x2, double y2) {
    pageObject(pdf, index)
        .replaceKey("/CropBox",
                    QPDFObjectHandle::newArray(
                        {QPDFObjectHandle::newReal(x1, 2), QPDFObjectHandle::newReal(y1, 2),
                         QPDFObjectHandle::newReal(x2, 2), QPDFObjectHandle::newReal(y2, 2)}));
}

// A huge page: both boxes, since the crop box is always clipped to the media box.
inline void setAbsurdSize(QPDF& pdf, int index) {
    // One array object serves both keys: 10⁹ points a side.
    const auto box = QPDFObjectHandle::newArray(
        {QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
         QPDFObjectHandle::newInteger(1000000000), QPDFObjectHandle::newInteger(1000000000)});
    pageObject(pdf, index).replaceKey("/MediaBox", box);
    pageObject(pdf, index).replaceKey("/CropBox", box);
}

// Document information with a title and an author, and an XMP stream in the catalog.
inline void addDocumentAttributes(QPDF& pdf) {
    // The information dictionary is made indirect because the trailer's /Info entry is an indirect
    // reference in PDF.
    auto info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Title", QPDFObjectHandle::newString("Secret Title"));
    info.replaceKey("/Author", QPDFObjectHandle::newString("Mario Rossi"));
    info.replaceKey("/Producer", QPDFObjectHandle::newString("Fixture Producer"));
    pdf.getTrailer().replaceKey("/Info", info);
    // The XMP packet becomes a stream with Type /Metadata and Subtype /XML, attached to the
    // catalog under /Metadata.
    auto xmp = QPDFObjectHandle::newStream(
        &pdf, "<x:xmpmeta xmlns:x='adobe:ns:meta/'><dc:creator>Mario Rossi</dc:creator>"
              "</x:xmpmeta>");
    xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", xmp);
}

// Encrypts with the qpdf tool: a user password makes the file need one to open.
inline bool encrypt(const fs::path& in, const fs::path& out, const std::string& user,
                    const std::string& owner) {
    // 256 asks qpdf for AES-256 encryption; errors from the tool are sent to /dev/null.
    const std::string command = "qpdf --encrypt '" + user + "' '" + owner + "' 256 -- " +
                                quoted(in) + " " + quoted(out) + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // Success needs both a zero exit status and an output file on disk.
    return status == 0 && fs::exists(out);
}

inline std::string pdftotext(const fs::path& pdf) {
    // -q silences messages and "-" sends the text to standard output, which commandOutput
    // captures; a failure gives an empty string.
    return commandOutput("pdftotext -q " + quoted(pdf) + " -");
}

} // namespace vrix::fixtures
