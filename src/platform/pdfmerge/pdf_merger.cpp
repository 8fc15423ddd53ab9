#include "platform/pdfmerge/pdf_merger.h"

#include <cstdio>
#include <qpdf/Constants.h>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace vrix {

namespace {

// qpdf reports recoverable damage on its own streams; none of it belongs on the terminal.
std::shared_ptr<QPDFLogger> silentLogger() {
    static const std::shared_ptr<QPDFLogger> logger = [] {
        auto created = QPDFLogger::create();
        auto discard = std::make_shared<Pl_Discard>();
        created->setInfo(discard);
        created->setWarn(discard);
        created->setError(discard);
        return created;
    }();
    return logger;
}

std::unique_ptr<QPDF> newQuietDocument() {
    auto document = std::make_unique<QPDF>();
    document->setLogger(silentLogger());
    document->setSuppressWarnings(true);
    return document;
}

} // namespace

PdfMerger::PdfMerger() : output_(newQuietDocument()) {
    output_->emptyPDF();
}

PdfMerger::~PdfMerger() = default;

PdfMerger::AddResult PdfMerger::addFile(const std::filesystem::path& file) {
    auto source = newQuietDocument();
    try {
        source->processFile(file.c_str());
    } catch (const QPDFExc& error) {
        return error.getErrorCode() == qpdf_e_password ? AddResult::locked : AddResult::unreadable;
    } catch (const std::exception&) {
        return AddResult::unreadable;
    }
    // Copied pages read their stream data from the source while writing: keep it alive
    // even when only some of its pages made it in.
    QPDF& opened = *sources_.emplace_back(std::move(source));
    try {
        QPDFPageDocumentHelper outputPages(*output_);
        for (const auto& page : QPDFPageDocumentHelper(opened).getAllPages()) {
            outputPages.addPage(page, false);
            ++pageCount_;
        }
    } catch (const std::exception&) {
        return AddResult::unreadable;
    }
    return AddResult::added;
}

bool PdfMerger::write(const std::filesystem::path& target) {
    // The stream is ours, not qpdf's: qpdf never checks the flush of a file it closes itself,
    // and on a full disk that last flush is what fails.
    std::FILE* file = std::fopen(target.c_str(), "wbe");
    if (file == nullptr)
        return false;
    bool written = false;
    try {
        QPDFWriter writer(*output_);
        writer.setOutputFile(target.c_str(), file, false);
        writer.setStaticID(false);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        written = std::fflush(file) == 0 && std::ferror(file) == 0;
    } catch (const std::exception&) {
        written = false;
    }
    return std::fclose(file) == 0 && written;
}

} // namespace vrix
