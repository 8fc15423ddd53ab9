#pragma once
// PDF sources to page images, one file per page, and the opening of a PDF for its text.

#include "model/options.h"
#include "model/output_format.h"
#include "platform/pdf/pdf_document.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vrix {

// Renders every page into its own image file of the format (an image format) and returns the
// written locations in page order. Page i of a multi-page source is named
// "<name><suffix>-<i>.<ext>"; a one-page source gets no number. Pages that are empty or too
// large to render are left out, keeping the numbering. Throws ConversionError, or WorkStopped on a
// quit; either way the pages before the one it stopped at stay written, and every name holds
// either what it held before or a whole page.
std::vector<std::filesystem::path> convertPDFToImages(const std::filesystem::path& source,
                                                      OutputFormat format,
                                                      const ImageOptions& imageOptions,
                                                      const OutputOptions& outputOptions);

// The open document, for its text. Throws ConversionError cannotRead or locked.
std::unique_ptr<pdf::PdfDocument> openPDFDocument(const std::filesystem::path& source);

// The whole text of a PDF, pages separated by newlines; empty when it has none. Throws as
// openPDFDocument, and cannotRead for a document without pages.
std::string pdfText(const std::filesystem::path& source);

} // namespace vrix
