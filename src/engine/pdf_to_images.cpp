#include "engine/pdf_to_images.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/output_paths.h"
#include "platform/pdf/page_image.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <optional>

namespace vrix {

namespace {

// dpi below this gives pages too small to read; the floor is deliberately under 72.
constexpr int minimumDPI = 36;

std::unique_ptr<pdf::PdfDocument> openWithPages(const std::filesystem::path& source) {
    auto document = openPDFDocument(source);
    if (document->pageCount() < 1) {
        throw ConversionError::cannotRead();
    }
    return document;
}

// A pixel count from points, or -1 when it is not a usable number.
long long pixels(double points, double scale) {
    const double value = std::ceil(points * scale);
    if (!std::isfinite(value) || value > static_cast<double>(pdf::PageBitmap::maxSide)) {
        return -1;
    }
    return static_cast<long long>(value);
}

struct RenderedPage {
    enum State { rendered, skipped, failed } state = skipped;
    std::optional<Image> image;
};

// One page over white at the scale; empty pages, and pages too large to hold in memory, are
// skipped.
RenderedPage renderPage(const pdf::PdfDocument& document, int index, double scale) {
    RenderedPage page;
    const auto size = document.displaySize(index);
    if (!size) {
        return page;
    }
    const long long width = pixels(size->first, scale);
    const long long height = pixels(size->second, scale);
    if (width < 1 || height < 1 || !pdf::PageBitmap::fits(width, height)) {
        return page;
    }
    auto bitmap = document.render(index, scale, static_cast<int>(width), static_cast<int>(height));
    if (!bitmap) {
        return page;
    }
    page.image = pdf::pageImage(std::move(*bitmap));
    page.state = page.image ? RenderedPage::rendered : RenderedPage::failed;
    return page;
}

} // namespace

std::unique_ptr<pdf::PdfDocument> openPDFDocument(const std::filesystem::path& source) {
    pdf::OpenError error = pdf::OpenError::none;
    auto document = pdf::PdfDocument::open(source, error);
    if (!document) {
        if (error == pdf::OpenError::locked) {
            throw ConversionError::locked();
        }
        throw ConversionError::cannotRead();
    }
    return document;
}

std::string pdfText(const std::filesystem::path& source) {
    return openWithPages(source)->fullText();
}

std::vector<std::filesystem::path> convertPDFToImages(const std::filesystem::path& source,
                                                      OutputFormat format,
                                                      const ImageOptions& imageOptions,
                                                      const OutputOptions& outputOptions) {
    const auto document = openWithPages(source);
    const int pageCount = document->pageCount();
    const double scale = std::max(imageOptions.pdfDPI, minimumDPI) / 72.0;
    const std::string stem = withoutTrailingSeparators(source).stem().string();

    // The next page renders on a second thread while this one is encoded and written, so at
    // most two page bitmaps are alive. Only that thread touches the document, one page at a time.
    auto renderAsync = [&](int index) {
        return std::async(std::launch::async, [&document, index, scale] {
            return renderPage(*document, index, scale);
        });
    };
    std::future<RenderedPage> next = renderAsync(0);

    std::vector<std::filesystem::path> written;
    for (int index = 0; index < pageCount; ++index) {
        RenderedPage page = next.get();
        if (index + 1 < pageCount) {
            next = renderAsync(index + 1);
        }
        if (page.state == RenderedPage::skipped) {
            continue;
        }
        if (page.state == RenderedPage::failed) {
            throw ConversionError::cannotWrite();
        }
        auto image = std::move(page.image);
        if (imageOptions.grayscale) {
            if (auto grey =
                    redrawOverBackground(*image, BackgroundColor::white, BitmapSpace::gray)) {
                image = std::move(grey);
            }
        }

        std::string baseName = stem + outputOptions.suffix;
        if (pageCount > 1) {
            baseName += '-';
            baseName += std::to_string(index + 1);
        }
        const auto folder = outputFolder(source, outputOptions);
        const auto location = PathReservations::shared().reserve(
            folder, baseName, fileExtension(format), source, outputOptions.conflict);

        std::string bytes;
        if (!imageOptions.sizeLimitActive()) {
            const auto type = imageType(format);
            if (!type) {
                throw ConversionError::formatUnavailable(format);
            }
            ImageDestination destination = openDestination(*type, format);
            addImage(*image, destination, format, imageOptions, nullptr, imageOptions.quality);
            try {
                bytes = destination.finalize();
            } catch (const ImageError&) {
                throw ConversionError::cannotWrite();
            }
        } else {
            bytes = encodeImage(*image, format, imageOptions, nullptr, imageOptions.byteBudget());
        }
        image.reset();
        writeFileAtomically(location, bytes);
        written.push_back(location);
    }
    if (written.empty()) {
        throw ConversionError::cannotRead();
    }
    return written;
}

} // namespace vrix
