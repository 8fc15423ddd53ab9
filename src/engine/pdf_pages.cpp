/*
 * Builds PDFs whole in memory with PdfWriter: a one-page PDF of an image, and a paginated PDF of
 * styled text. imagePagePDF loads the image and chooses how to embed it: the source's own JPEG
 * bytes, a JPEG encoded to a byte budget, or sRGB pixels. It then places the picture with
 * imagePageGeometry and writes the single page. renderPDF first splits the text into frame-sized
 * ranges, then draws each range and its optional page-number footer on a page of its own. Writer
 * failures and allocation failures both surface as ConversionError::cannotWrite.
 */
#include "engine/pdf_pages.h"

#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "platform/files/regular_file.h"
#include "platform/lifetime/stop_signal.h"
#include "platform/pdfwrite/pdf_writer.h"
#include "platform/text/text_frame_setter.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace vrix {

namespace pdf_layout {

PageGeometry imagePageGeometry(double width, double height, const DocumentOptions& options) {
    PageGeometry g;
    if (options.imagePage == ImagePageMode::fitImage) {
        // Fit mode only ever shrinks and has no margins, so pictureX and pictureY stay 0. A
        // 2000x1000 picture gives s = 842/2000 = 0.421 and a page of 842x421. A 500x300 picture
        // keeps s = 1.
        const double s = std::min(fitImageCap / std::max(width, height), 1.0);
        g.pageWidth = width * s;
        g.pageHeight = height * s;
        g.pictureWidth = g.pageWidth;
        g.pictureHeight = g.pageHeight;
        return g;
    }
    // The paper follows the picture's shape; a square picture gets an upright page.
    DocumentOptions portrait = options;
    // Forcing portrait makes the short and long sides independent of the chosen orientation. The
    // picture alone then decides the orientation, and only width > height gives a landscape page.
    portrait.orientation = PageOrientation::portrait;
    const PageSize paper = portrait.pageSize();
    const double shortSide = std::min(paper.width, paper.height);
    const double longSide = std::max(paper.width, paper.height);
    g.pageWidth = width > height ? longSide : shortSide;
    g.pageHeight = width > height ? shortSide : longSide;
    const double m = options.marginPoints();
    const double frameWidth = g.pageWidth - 2 * m;
    const double frameHeight = g.pageHeight - 2 * m;
    // The picture may be enlarged as well as shrunk. With a 600x800 paper and m = 50, a 1000x500
    // picture gets an 800x600 page and a 700x500 frame. The scale is min(0.7, 1) = 0.7, giving
    // 700x350 at x = 50, y = 50 + 75 = 125.
    const double scale = std::min(frameWidth / width, frameHeight / height);
    g.pictureWidth = width * scale;
    g.pictureHeight = height * scale;
    g.pictureX = m + (frameWidth - g.pictureWidth) / 2;
    g.pictureY = m + (frameHeight - g.pictureHeight) / 2;
    return g;
}

long long jpegBudget(long long maxKB) {
    // Limits that overflow the byte count are treated as the largest count there is.
    const long long bytes = maxKB > std::numeric_limits<long long>::max() / 1024
                                ? std::numeric_limits<long long>::max()
                                : maxKB * 1024;
    // maxKB 100 gives 102400 - 6000 = 96400 bytes. Any maxKB under 14 (zero included) gives the
    // floor of 14000 - 6000 = 8000.
    return std::max(bytes, 14000LL) - 6000;
}

std::string pageNumberText(int page, int count) {
    return std::to_string(page) + " / " + std::to_string(count);
}

} // namespace pdf_layout

namespace {

bool drawImagePixels(PdfWriter& writer, const Image& image, const Rect& rect) {
    try {
        // The rows are handed over as tightly packed, with one byte per band and no padding. An
        // ImageError becomes false, and the caller turns that into cannotWrite.
        const std::vector<unsigned char> pixels = image.pixels();
        PixelBuffer buffer;
        buffer.data = pixels.data();
        buffer.width = image.width();
        buffer.height = image.height();
        buffer.bands = image.bands();
        buffer.stride =
            static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.bands());
        return writer.drawPixels(buffer, rect);
    } catch (const ImageError&) {
        return false;
    }
}

// A JPEG source that loading left as it was (same pixel size, upright, colours kept) is embedded
// as its own compressed data, less its metadata: the same picture, without turning the photo
// into far larger lossless pixels. Only an sRGB one: the page shows a JPEG's numbers as sRGB.
std::optional<std::string> unchangedJpeg(const std::filesystem::path& source,
                                         const LoadedImage& loaded, const ImageOptions& options) {
    // Sources over 256 MiB are not read; the picture is then embedded from its pixels instead.
    constexpr std::uintmax_t largestSource = 256u * 1024 * 1024;
    if (options.grayscale || loaded.properties.orientation > 1 ||
        (loaded.sourceProfile && !loaded.sourceProfile->isSrgb()))
        return std::nullopt;
    const std::optional<std::string> bytes = readRegularFile(source, largestSource);
    if (!bytes || bytes->size() < 4)
        return std::nullopt;
    const std::optional<JpegInfo> info = readJpegInfo(*bytes);
    // Matching dimensions show that loading did not resize the picture, so the original bytes
    // still show the same pixels.
    if (!info || !info->widelyReadable() || info->width != loaded.image.width() ||
        info->height != loaded.image.height())
        return std::nullopt;
    return jpegWithoutMetadata(*bytes);
}

} // namespace

std::string imagePagePDF(const std::filesystem::path& source, const ImageOptions& imageOptions,
                         const DocumentOptions& documentOptions) {
    LoadedImage loaded = loadImage(source, imageOptions);
    if (loaded.image.isNull() || loaded.image.width() <= 0 || loaded.image.height() <= 0)
        throw ConversionError::cannotRead();

    std::optional<std::string> jpeg;
    // Only without a size limit; under a limit, jpeg is replaced by the budgeted encoding below.
    if (!imageOptions.sizeLimitActive())
        jpeg = unchangedJpeg(source, loaded, imageOptions);
    // The page's pixels are sRGB: converted from the source's profile when it has another.
    Image image;
    try {
        image = inSrgb(loaded.image);
    } catch (const ImageError&) {
        throw ConversionError::cannotWrite();
    }
    if (imageOptions.sizeLimitActive()) {
        // JPEG has no alpha, so transparency is flattened over the chosen background. When that
        // redraw fails, the image is kept as it is.
        if (image.hasAlpha())
            if (std::optional<Image> flat =
                    redrawOverBackground(image, imageOptions.background, BitmapSpace::rgb))
                image = std::move(*flat);
        ImageOptions jpegOptions = imageOptions;
        jpegOptions.metadata = MetadataMode::removeAll;
        // Failures of this encoder propagate unchanged to the caller.
        jpeg = encodeImage(image, OutputFormat::jpeg, jpegOptions, nullptr,
                           pdf_layout::jpegBudget(imageOptions.maxKB));
    }

    // One pixel of the loaded image is one point, whatever size the JPEG was encoded at.
    const pdf_layout::PageGeometry g = pdf_layout::imagePageGeometry(
        static_cast<double>(image.width()), static_cast<double>(image.height()), documentOptions);
    // pictureY is measured from the bottom, so the rectangle's top is pageHeight - pictureY -
    // pictureHeight from the page's top. In fit mode that is 0.
    const Rect picture{g.pictureX, g.pageHeight - g.pictureY - g.pictureHeight, g.pictureWidth,
                       g.pictureHeight};

    try {
        PdfWriter writer;
        if (!writer.beginPage(g.pageWidth, g.pageHeight))
            throw ConversionError::cannotWrite();
        const bool drawn =
            (jpeg && writer.drawJpeg(*jpeg, picture)) || drawImagePixels(writer, image, picture);
        if (!drawn)
            throw ConversionError::cannotWrite();
        std::optional<std::string> pdf = writer.finish();
        if (!pdf)
            throw ConversionError::cannotWrite();
        return std::move(*pdf);
    } catch (const std::bad_alloc&) {
        throw ConversionError::cannotWrite();
    }
}

std::string renderPDF(const AttributedString& text, const DocumentOptions& options) {
    const PageSize page = options.pageSize();
    const double m = options.marginPoints();
    // The footer band is taken from the bottom of the frame only when page numbers are shown.
    const double footer = options.pageNumbers ? pdf_layout::footerBand : 0;
    const double frameWidth = page.width - 2 * m;
    const double frameHeight = page.height - 2 * m - footer;

    try {
        TextFrameSetter setter(text, frameWidth);

        // Paginate before drawing: the footer needs the page count.
        std::vector<TextRange> pages;
        std::size_t start = 0;
        // The loop stops on an empty range, or once a range reaches the end of the text. An empty
        // text therefore yields one empty range, and so one blank page. throwIfStopped lets a quit
        // interrupt a long pagination.
        while (true) {
            throwIfStopped();
            const TextRange range = setter.frameRange(start, frameHeight);
            pages.push_back(range);
            if (range.length == 0 || range.end() >= text.length())
                break;
            start = range.end();
        }

        PdfWriter writer;
        const Font numberFont = Font::system(pdf_layout::pageNumberSize);
        const Color numberColor = Color::white(pdf_layout::pageNumberWhite);
        const int count = static_cast<int>(pages.size());
        for (int i = 0; i < count; ++i) {
            throwIfStopped();
            if (!writer.beginPage(page.width, page.height))
                throw ConversionError::cannotWrite();
            cairo_t* cr = writer.context();
            // The text rectangle's top edge lies one margin below the page's top.
            setter.drawFrame(cr, pages[static_cast<std::size_t>(i)], m, m);
            if (options.pageNumbers) {
                const std::string number = pdf_layout::pageNumberText(i + 1, count);
                const LineExtents extents = measureTextLine(number, numberFont);
                // The number is centred by its optical width, with its baseline halfway into the
                // bottom margin.
                const double x = page.width / 2 - extents.opticalWidth / 2;
                drawTextLine(cr, number, numberFont, numberColor, x, page.height - m / 2);
            }
            writer.endPage();
            // The writer is checked after every page, so a failure stops the loop before the later
            // pages are drawn.
            if (!writer.ok())
                throw ConversionError::cannotWrite();
        }
        std::optional<std::string> pdf = writer.finish();
        if (!pdf)
            throw ConversionError::cannotWrite();
        return std::move(*pdf);
    } catch (const std::bad_alloc&) {
        throw ConversionError::cannotWrite();
    }
}

} // namespace vrix
