#pragma once
// One-page PDFs of images and paginated PDFs of styled text, built whole in memory.

#include "model/options.h"
#include "platform/text/attributed_string.h"

#include <filesystem>
#include <string>

namespace vrix {

// A one-page PDF of an image: a page of the image's own size (at most 842 points on the long
// side) or the image centred within the margins of a paper page. Under a size limit the picture
// is embedded as JPEG bytes sized from the limit; without one, a JPEG source that loading left
// unchanged keeps its own compressed data (less its metadata), any other picture its pixels.
// Throws ConversionError: cannotRead, the errors of the size-limited encoder, or cannotWrite.
std::string imagePagePDF(const std::filesystem::path& source, const ImageOptions& imageOptions,
                         const DocumentOptions& documentOptions);

// Styled text on paper pages inside the margins, optionally with "i / n" page numbers centred
// below the text. An empty text gives one blank page. Throws ConversionError::cannotWrite.
std::string renderPDF(const AttributedString& text, const DocumentOptions& options);

// The layout numbers behind the two writers, for callers and tests.
namespace pdf_layout {

inline constexpr double fitImageCap = 842;
inline constexpr double footerBand = 18;
inline constexpr double pageNumberSize = 9;
inline constexpr double pageNumberWhite = 0.45;

struct PageGeometry {
    double pageWidth = 0;
    double pageHeight = 0;
    double pictureX = 0; // from the page's left edge
    double pictureY = 0; // from the page's bottom edge (PDF coordinates)
    double pictureWidth = 0;
    double pictureHeight = 0;
};

// Page and picture rectangle of an image page for a picture of width x height points.
PageGeometry imagePageGeometry(double width, double height, const DocumentOptions& options);

// The JPEG budget of an image page under a size limit: max(maxKB x 1024, 14000) - 6000 bytes.
long long jpegBudget(long long maxKB);

// The footer text of page `page` of `count`.
std::string pageNumberText(int page, int count);

} // namespace pdf_layout

} // namespace vrix
