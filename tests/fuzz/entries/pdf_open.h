#pragma once
// Opening any bytes as a PDF through our PDF layer, then what the conversions read from it:
// page boxes and rotation, text with line bounds, and a small rendering of the first pages.
// Either that or ConversionError, never a crash or another exception.

#include "engine/conversion_error.h"
#include "engine/pdf_to_images.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cmath>

namespace vrix::fuzz {

inline void fuzzPdfOpen(std::string_view data) {
    const std::filesystem::path source = writeScratch(data, "input.pdf");
    std::unique_ptr<pdf::PdfDocument> document;
    try {
        document = openPDFDocument(source);
    } catch (const ConversionError&) {
        return;
    }
    const int pages = std::min(document->pageCount(), 3);
    for (int index = -1; index <= pages; ++index) {
        (void)document->hasPage(index);
        (void)document->cropBox(index);
        (void)document->rotation(index);
        (void)document->text(index);
        (void)document->textLines(index);
        const auto size = document->displaySize(index);
        if (!size || !(size->first > 0) || !(size->second > 0))
            continue;
        // A thumbnail is enough to run the page's content through the renderer.
        const double scale = 48.0 / std::max(size->first, size->second);
        const double width = std::ceil(size->first * scale);
        const double height = std::ceil(size->second * scale);
        if (std::isfinite(width) && std::isfinite(height) && width <= 64 && height <= 64)
            (void)document->render(index, scale, static_cast<int>(width), static_cast<int>(height));
    }
}

} // namespace vrix::fuzz
