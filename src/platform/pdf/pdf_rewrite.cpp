// qpdf: use std::shared_ptr throughout, without the transitional warning.
#define POINTERHOLDER_TRANSITION 4

#include "platform/pdf/pdf_rewrite.h"

#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace vrix::pdf {

namespace {

// Writes "3 Tr" right after every BT, so each text object starts in invisible mode. Our own
// page drawing never sets a render mode of its own, so nothing overrides it later.
class InvisibleTextFilter : public QPDFObjectHandle::TokenFilter {
public:
    // Every token passes through unchanged; only a BT operator word gets the render-mode operator
    // after it, so content outside text objects is not touched.
    void handleToken(QPDFTokenizer::Token const& token) override {
        writeToken(token);
        if (token.getType() == QPDFTokenizer::tt_word && token.getValue() == "BT") {
            write("\n3 Tr\n");
        }
    }
};

// Removes the trailer's /Info and the catalog's /Metadata entries; keys that are absent are left
// alone.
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

// qpdf_s_preserve copies stream data untouched; otherwise streams are compressed as they are
// written. The writer's buffer is copied into the string and freed here.
std::string writeToMemory(QPDF& pdf, bool preserveStreams) {
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    if (preserveStreams) {
        writer.setStreamDataMode(qpdf_s_preserve);
    } else {
        writer.setCompressStreams(true);
    }
    writer.write();
    std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

} // namespace

Resaved resaveWithoutAttributes(const std::filesystem::path& file) {
    Resaved result;
    QPDF pdf;
    try {
        pdf.setSuppressWarnings(true);
        pdf.processFile(file.c_str());
        // Asking for the root here means a file without a usable catalog fails in this block and
        // counts as not opened.
        pdf.getRoot();
        result.opened = true;
    } catch (const std::exception&) {
        return result;
    }
    try {
        dropDocumentAttributes(pdf);
        result.bytes = writeToMemory(pdf, true);
    } catch (const std::exception&) {
        // A failed write leaves opened true with no bytes, so callers can tell a file that opened
        // but could not be saved.
        result.bytes.reset();
    }
    return result;
}

std::optional<std::string> makeTextInvisible(std::string_view bytes) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // The name only labels qpdf's messages about these bytes.
        pdf.processMemoryFile("page images", bytes.data(), bytes.size());
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            page.addContentTokenFilter(std::make_shared<InvisibleTextFilter>());
        }
        dropDocumentAttributes(pdf);
        return writeToMemory(pdf, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vrix::pdf
