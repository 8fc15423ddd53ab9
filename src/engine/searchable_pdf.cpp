#include "engine/searchable_pdf.h"

#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/pdf_to_images.h"
#include "platform/pdf/page_image.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rewrite.h"
#include "platform/pdfwrite/pdf_writer.h"
#include "platform/text/text_frame_setter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <future>
#include <optional>

namespace vrix::SearchablePDF {

namespace {

constexpr double a4Width = 595.28;
constexpr double a4Height = 841.89;
const std::string invisibleTextFamily = "Helvetica";

std::unique_ptr<pdf::PdfDocument> openSource(const std::filesystem::path& source) {
    auto document = openPDFDocument(source);
    if (document->pageCount() < 1) {
        throw ConversionError::cannotRead();
    }
    return document;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        return std::nullopt;
    }
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        return std::nullopt;
    }
    return bytes;
}

// The text lines of an unrotated page, in the output page's coordinates.
std::vector<Line> pageLines(const pdf::PdfDocument& document, int index) {
    std::vector<Line> lines;
    if (!document.hasPage(index) || document.rotation(index) % 360 != 0) {
        return lines;
    }
    const auto crop = document.cropBox(index);
    if (!crop) {
        return lines;
    }
    // The text layer's bounds are measured down from the crop box's top edge.
    for (auto& line : document.textLines(index)) {
        lines.push_back({std::move(line.text), line.bounds.x,
                         crop->height - line.bounds.y - line.bounds.height, line.bounds.width,
                         line.bounds.height});
    }
    return lines;
}

std::string encodeJpeg(const Image& image, double quality) {
    const auto type = imageType(OutputFormat::jpeg);
    if (!type) {
        throw ConversionError::formatUnavailable("JPG");
    }
    ImageOptions options;
    options.metadata = MetadataMode::removeAll;
    options.background = BackgroundColor::white;
    try {
        ImageDestination destination(*type);
        addImage(image, destination, OutputFormat::jpeg, options, nullptr, quality);
        return destination.finalize();
    } catch (const ImageError&) {
        throw ConversionError::cannotWrite();
    }
}

struct RenderedPage {
    bool present = false;
    double width = 0; // points, as displayed
    double height = 0;
    std::optional<Image> image;
};

// One page over white at dpi, grey when asked. A missing page is not present; a page that cannot
// be drawn, or is too large to hold as a bitmap, ends the conversion.
RenderedPage renderPage(const pdf::PdfDocument& document, int index, int dpi, bool grayscale) {
    RenderedPage page;
    const auto size = document.hasPage(index) ? document.displaySize(index) : std::nullopt;
    if (!size) {
        return page;
    }
    page.present = true;
    page.width = size->first;
    page.height = size->second;
    const double scale = dpi / 72.0;
    const double width = std::max(1.0, std::ceil(size->first * scale));
    const double height = std::max(1.0, std::ceil(size->second * scale));
    if (!std::isfinite(width) || !std::isfinite(height) ||
        !pdf::PageBitmap::fits(static_cast<long long>(std::min(width, 1e12)),
                               static_cast<long long>(std::min(height, 1e12)))) {
        throw ConversionError::cannotWrite();
    }
    auto bitmap = document.render(index, scale, static_cast<int>(width), static_cast<int>(height));
    if (!bitmap) {
        throw ConversionError::cannotWrite();
    }
    page.image = pdf::pageImage(std::move(*bitmap));
    if (!page.image) {
        throw ConversionError::cannotWrite();
    }
    if (grayscale) {
        if (auto grey =
                redrawOverBackground(*page.image, BackgroundColor::white, BitmapSpace::gray)) {
            page.image = std::move(grey);
        }
    }
    return page;
}

std::optional<std::string> quickPath(const std::filesystem::path& source, long long limit) {
    const auto resaved = pdf::resaveWithoutAttributes(source);
    if (resaved.opened) {
        if (resaved.bytes && static_cast<long long>(resaved.bytes->size()) <= limit) {
            return resaved.bytes;
        }
        return readWholeFile(source);
    }
    return std::nullopt;
}

} // namespace

const std::vector<Rung>& ladder() {
    static const std::vector<Rung> rungs{
        {150, {0.75, 0.55, 0.4}}, {110, {0.55, 0.4}}, {85, {0.45, 0.32}},
        {66, {0.35, 0.25}},       {50, {0.25}},
    };
    return rungs;
}

std::string compress(const std::filesystem::path& source, long long limit,
                     const ImageOptions& options, Trace* trace) {
    const auto document = openSource(source);
    const int pageCount = document->pageCount();

    std::error_code ec;
    const auto fileSize = std::filesystem::file_size(source, ec);
    const bool quick = ec ? limit == LLONG_MAX : fileSize <= static_cast<std::uintmax_t>(limit);
    if (quick) {
        if (auto bytes = quickPath(source, limit)) {
            if (trace) {
                trace->quickPath = true;
            }
            return std::move(*bytes);
        }
    }

    std::vector<std::vector<Line>> text(pageCount);
    for (int index = 0; index < pageCount; ++index) {
        text[index] = pageLines(*document, index);
    }

    std::optional<std::string> candidate;
    for (const Rung& rung : ladder()) {
        // Each page is rendered once per rung and encoded once per quality. The next page
        // renders on a second thread while this one is encoded, so at most two page bitmaps
        // are alive; only that thread touches the document, one page at a time.
        auto renderAsync = [&](int index) {
            return std::async(std::launch::async, [&document, index, &rung, &options] {
                return renderPage(*document, index, rung.dpi, options.grayscale);
            });
        };
        std::vector<std::vector<Page>> lists(rung.qualities.size());
        std::future<RenderedPage> next = renderAsync(0);
        for (int index = 0; index < pageCount; ++index) {
            RenderedPage page = next.get();
            if (index + 1 < pageCount) {
                next = renderAsync(index + 1);
            }
            if (!page.present) {
                continue;
            }
            for (std::size_t q = 0; q < rung.qualities.size(); ++q) {
                lists[q].push_back({encodeJpeg(*page.image, rung.qualities[q]), page.width,
                                    page.height, text[index]});
            }
        }
        for (std::size_t q = 0; q < lists.size(); ++q) {
            const auto& pages = lists[q];
            if (pages.empty()) {
                continue;
            }
            long long jpegBytes = 0;
            for (const auto& page : pages) {
                jpegBytes += static_cast<long long>(page.jpeg.size());
            }
            if (jpegBytes > limit && candidate) {
                if (trace) {
                    trace->steps.push_back({rung.dpi, rung.qualities[q], jpegBytes, -1});
                }
                continue;
            }
            std::string pdf = makePDF(pages);
            const auto pdfBytes = static_cast<long long>(pdf.size());
            if (trace) {
                trace->steps.push_back({rung.dpi, rung.qualities[q], jpegBytes, pdfBytes});
            }
            if (pdfBytes <= limit) {
                return pdf;
            }
            if (!candidate || pdf.size() < candidate->size()) {
                candidate = std::move(pdf);
            }
        }
    }
    if (!candidate) {
        throw ConversionError::cannotWrite();
    }
    // Nothing fitted. Page images that came out larger than the document they replace would
    // make the "lighter" PDF heavier: the re-saved source is the smaller answer then.
    if (!ec && candidate->size() > fileSize) {
        if (auto resaved = quickPath(source, LLONG_MAX);
            resaved && resaved->size() < candidate->size()) {
            if (trace) {
                trace->keptSource = true;
            }
            return std::move(*resaved);
        }
    }
    return std::move(*candidate);
}

std::string makePDF(const std::vector<Page>& pages) {
    PdfWriter writer;
    if (!writer.ok()) {
        throw ConversionError::cannotWrite();
    }
    const std::vector<Page> a4{{{}, a4Width, a4Height, {}}};
    for (const auto& page : pages.empty() ? a4 : pages) {
        // A page needs some area even when its source's crop box had none.
        const double width = std::max(page.width, 1.0);
        const double height = std::max(page.height, 1.0);
        if (!writer.beginPage(width, height)) {
            throw ConversionError::cannotWrite();
        }
        // Bytes that are not a JPEG leave the page without an image.
        writer.drawJpeg(page.jpeg, Rect{0, 0, width, height});
        drawInvisibleText(page.lines, writer.context(), height);
        writer.endPage();
    }
    auto document = writer.finish();
    // Every text object of the document is the invisible layer: set render mode 3 on all.
    auto bytes = document ? pdf::makeTextInvisible(*document) : std::nullopt;
    if (!bytes) {
        throw ConversionError::cannotWrite();
    }
    return std::move(*bytes);
}

void drawInvisibleText(const std::vector<Line>& lines, cairo_t* context, double pageHeight) {
    for (const auto& line : lines) {
        if (!(line.width > 1 && line.height > 1)) {
            continue;
        }
        const Font font{invisibleTextFamily, std::max(0.82 * line.height, 1.0), false, false};
        if (measureTextLine(line.text, font).width > 0) {
            // Our lines have their origin at the lower left; cairo's y grows downwards.
            drawTextLine(context, line.text, font, Color{}, line.x,
                         pageHeight - (line.y + 0.18 * line.height), line.width);
        }
    }
}

} // namespace vrix::SearchablePDF
