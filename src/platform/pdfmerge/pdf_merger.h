#pragma once
// Appends the pages of several PDF files, unchanged, into one new document.

#include <filesystem>
#include <memory>
#include <vector>

class QPDF;

namespace vrix {

class PdfMerger {
public:
    enum class AddResult { added, locked, unreadable };

    PdfMerger();
    ~PdfMerger();
    PdfMerger(const PdfMerger&) = delete;
    PdfMerger& operator=(const PdfMerger&) = delete;

    // Appends every page of the PDF at `file`. The file stays open until write(): page
    // contents are copied from it only while writing, so memory stays small.
    AddResult addFile(const std::filesystem::path& file);

    int pageCount() const { return pageCount_; }

    // Writes the merged document to `target` (created or replaced). Returns false on failure,
    // a failed last flush or close of the file included.
    bool write(const std::filesystem::path& target);

private:
    std::unique_ptr<QPDF> output_;
    std::vector<std::unique_ptr<QPDF>> sources_;
    int pageCount_ = 0;
};

} // namespace vrix
