#include "engine/searchable_pdf.h"

#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/page_workers.h"
#include "engine/pdf_to_images.h"
#include "engine/spill_file.h"
#include "platform/lifetime/stop_signal.h"
#include "platform/pdf/page_renderer.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_rewrite.h"
#include "platform/pdf/streamed_pdf.h"
#include "platform/text/text_frame_setter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <numeric>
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

// Lines as bytes for the spill file: per line its four numbers, the text's length, the text.
void putBytes(std::string& out, const void* value, std::size_t size) {
    out.append(static_cast<const char*>(value), size);
}

std::string serializeLines(const std::vector<Line>& lines) {
    std::string out;
    for (const auto& line : lines) {
        const double numbers[] = {line.x, line.y, line.width, line.height};
        const auto length = static_cast<std::uint64_t>(line.text.size());
        putBytes(out, numbers, sizeof numbers);
        putBytes(out, &length, sizeof length);
        out += line.text;
    }
    return out;
}

std::vector<Line> deserializeLines(std::string_view bytes) {
    std::vector<Line> lines;
    constexpr std::size_t fixed = 4 * sizeof(double) + sizeof(std::uint64_t);
    while (bytes.size() >= fixed) {
        double numbers[4];
        std::uint64_t length = 0;
        std::memcpy(numbers, bytes.data(), sizeof numbers);
        std::memcpy(&length, bytes.data() + sizeof numbers, sizeof length);
        bytes.remove_prefix(fixed);
        if (length > bytes.size()) {
            break;
        }
        lines.push_back(
            {std::string(bytes.substr(0, length)), numbers[0], numbers[1], numbers[2], numbers[3]});
        bytes.remove_prefix(length);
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

// The first error of pages made by several threads. The threads take a pass's positions in
// order and none makes a position after one that failed, so the error kept is the one of the
// earliest failing page, as when the pages are made one at a time.
class FirstError {
public:
    void record(int position) {
        std::lock_guard lock(mutex_);
        if (position < position_.load()) {
            position_ = position;
            error_ = std::current_exception();
        }
    }
    bool before(int position) const { return position_.load() < position; }
    void rethrow() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    std::mutex mutex_;
    std::atomic<int> position_{INT_MAX};
    std::exception_ptr error_;
};

// One position of a pass over the pages in `order`: make(page), its error recorded at the
// position, unless stop() holds or an earlier position has failed. A quit is the error of the
// page it comes before. Returns false when no later position is to be made.
template <class Make, class Stop>
bool makeAt(int position, const std::vector<int>& order, FirstError& error, Stop stop, Make make) {
    if (stop() || error.before(position)) {
        return false;
    }
    try {
        throwIfStopped();
        make(order[static_cast<std::size_t>(position)]);
    } catch (...) {
        error.record(position);
        return false;
    }
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws lines already known to be drawn by drawInvisibleText (see keepDrawnLines): the same
// text, font and placement, without measuring each line a second time.
void drawKeptLines(const std::vector<Line>& lines, cairo_t* context, double pageHeight) {
    for (const auto& line : lines) {
        const Font font{invisibleTextFamily, std::max(0.82 * line.height, 1.0), false, false};
        drawTextLine(context, line.text, font, Color{}, line.x,
                     pageHeight - (line.y + 0.18 * line.height), line.width);
    }
}

// The lines that drawInvisibleText draws: wider and taller than 1 pt, with a measured width.
std::vector<Line> keepDrawnLines(std::vector<Line> lines) {
    std::erase_if(lines, [](const Line& line) {
        if (!(line.width > 1 && line.height > 1)) {
            return true;
        }
        const Font font{invisibleTextFamily, std::max(0.82 * line.height, 1.0), false, false};
        return !(measureTextLine(line.text, font).width > 0);
    });
    return lines;
}

// One page of makePDF: its image over the whole page, its text above.
template <class DrawText>
void drawPage(pdf::ImagePdfWriter& writer, const Page& page, DrawText drawText) {
    // A page needs some area even when its source's crop box had none.
    const double width = std::max(page.width, 1.0);
    const double height = std::max(page.height, 1.0);
    if (!writer.beginPage(width, height)) {
        throw ConversionError::cannotWrite();
    }
    // Bytes that are not a JPEG leave the page without an image.
    writer.drawJpegPage(page.jpeg);
    drawText(page.lines, writer.context(), height);
    writer.endPage();
}

// A PDF built by the ladder, kept in a temporary file until it is returned or dropped.
struct BuiltPdf {
    std::unique_ptr<SpillFile> file;
    long long size = 0;
    std::string bytes() const { return file->read({0, size}); }
};

struct PageInfo {
    bool present = false;
    double width = 0; // points, as displayed
    double height = 0;
    double seconds = 0; // spent making it
};

// The page images of one rung, in a temporary file of their own.
struct RungImages {
    std::vector<PageInfo> pages;
    std::vector<std::vector<SpillFile::Span>> jpegs; // per quality, per page
    std::vector<long long> totals;                   // per quality: bytes of its JPEGs
    std::vector<char> live;                          // per quality: still being encoded
    SpillFile spill;
};

// The smallest PDF built so far that did not fit. The first one, whose page images alone are over
// the limit, is built only when something must be compared with its size: until then it is its
// rung's page images. A PDF holds each page's JPEG bytes unchanged, so it is never smaller than
// their total.
struct Candidate {
    std::optional<BuiltPdf> pdf;
    std::shared_ptr<const RungImages> images; // while not built
    std::size_t quality = 0;
    long long jpegBytes = 0;
    std::size_t step = 0; // its entry in the trace
};

// The full path of compress: the ladder over the page images, made a rung at a time, and the
// text of every page once a PDF is to be built. The pages of each pass are made side by side by
// the page workers, in turn with other conversions' pages, and by the calling thread.
class Ladder {
public:
    Ladder(const std::filesystem::path& source, std::unique_ptr<pdf::PdfDocument> document,
           long long limit, const ImageOptions& options, Trace* trace)
        : source_(source), document_(std::move(document)), limit_(limit), options_(options),
          trace_(trace), pageCount_(document_->pageCount()),
          renderers_([this] { return pdf::PageRenderer::open(source_); }) {
        pageOrder_.resize(static_cast<std::size_t>(pageCount_));
        std::iota(pageOrder_.begin(), pageOrder_.end(), 0);
        order_ = pageOrder_;
        if (trace_) {
            trace_->threads = std::min(PageWorkers::shared().size() + 1, pageCount_);
        }
    }

    // The bytes to return: the first PDF in ladder order that fits, else the smallest of the
    // candidate, the re-saved source and the source's own bytes.
    std::string run(std::optional<std::uintmax_t> sourceSize);

private:
    // The work of one rung, shared by its threads.
    struct RungWork {
        const Rung* rung = nullptr;
        bool hadCandidate = false;
        RungImages* images = nullptr;
        std::atomic<bool> stop{false};
        std::mutex mutex;
        FirstError error;
    };

    void collectText();
    void orderByWeight(const RungImages& first);
    void makeRung(RungWork& work);
    void makePage(RungWork& work, pdf::PageRenderer& renderer, pdf::PagePixels& pixels, int index);
    BuiltPdf build(const RungImages& images, std::size_t quality);
    void ensureBuilt(Candidate& candidate);
    std::string answer(Candidate& candidate, std::optional<std::uintmax_t> sourceSize);

    const std::filesystem::path& source_;
    std::unique_ptr<pdf::PdfDocument> document_; // lent to the text pass, then gone
    long long limit_;
    const ImageOptions& options_;
    Trace* trace_;
    int pageCount_;
    // Renderers lent to the threads making pages, kept from rung to rung: poppler draws one page
    // of a document at a time.
    Lender<pdf::PageRenderer> renderers_;
    pdf::PagePixels ownPixels_; // for the pages made on the calling thread
    // The pages in page order, and in the order a rung makes them: page order for the first,
    // then the pages that gave the most image bytes for their time in the first rung first, so
    // that a rung over the limit is over it, and given up, as early as possible.
    std::vector<int> pageOrder_;
    std::vector<int> order_;
    // The drawn lines of every page, in a temporary file: collected when the first PDF is built.
    bool textCollected_ = false;
    SpillFile textSpill_;
    std::vector<SpillFile::Span> textSpans_;
};

std::string Ladder::run(std::optional<std::uintmax_t> sourceSize) {
    std::optional<Candidate> candidate;
    for (const Rung& rung : ladder()) {
        throwIfStopped();
        const std::size_t qualities = rung.qualities.size();
        auto images = std::make_shared<RungImages>();
        images->pages.resize(static_cast<std::size_t>(pageCount_));
        images->jpegs.assign(qualities, std::vector<SpillFile::Span>(images->pages.size()));
        images->totals.assign(qualities, 0);
        images->live.assign(qualities, 1);
        RungWork work;
        work.rung = &rung;
        work.hadCandidate = candidate.has_value();
        work.images = images.get();
        auto start = std::chrono::steady_clock::now();
        makeRung(work);
        if (trace_) {
            trace_->seconds.pages += secondsSince(start);
        }
        if (&rung == &ladder().front()) {
            orderByWeight(*images);
        }

        const bool anyPage = std::any_of(images->pages.begin(), images->pages.end(),
                                         [](const PageInfo& page) { return page.present; });
        for (std::size_t q = 0; q < qualities && anyPage; ++q) {
            throwIfStopped();
            const long long jpegBytes = images->totals[q];
            const bool live = images->live[q];
            // A quality given up was over the limit with a candidate in hand (an earlier rung's,
            // or this rung's first quality, which is always built when there is none): it is
            // passed over, and its remaining pages could only have added to the total.
            if (!live || (jpegBytes > limit_ && candidate)) {
                if (trace_) {
                    trace_->steps.push_back({rung.dpi, rung.qualities[q], jpegBytes, -1, !live});
                }
                continue;
            }
            if (!candidate && jpegBytes > limit_) {
                // It cannot fit: it is the candidate, built when its size is needed.
                candidate = Candidate{std::nullopt, images, q, jpegBytes,
                                      trace_ ? trace_->steps.size() : 0};
                if (trace_) {
                    trace_->steps.push_back({rung.dpi, rung.qualities[q], jpegBytes, -1});
                }
                continue;
            }
            start = std::chrono::steady_clock::now();
            BuiltPdf pdf = build(*images, q);
            if (trace_) {
                trace_->seconds.build += secondsSince(start);
                trace_->steps.push_back({rung.dpi, rung.qualities[q], jpegBytes, pdf.size});
            }
            if (pdf.size <= limit_) {
                return pdf.bytes();
            }
            // A candidate not built yet is at least its images' total: below that, this PDF is
            // the smaller without building it.
            bool smaller = !candidate;
            if (candidate && !candidate->pdf && pdf.size < candidate->jpegBytes) {
                smaller = true;
            } else if (candidate) {
                ensureBuilt(*candidate);
                smaller = pdf.size < candidate->pdf->size;
            }
            if (smaller) {
                candidate.emplace();
                candidate->pdf = std::move(pdf);
            }
        }
    }
    // The page work is over: its documents and memory go before the source is re-saved.
    renderers_.clear();
    ownPixels_ = {};
    if (!candidate) {
        throw ConversionError::cannotWrite(); // no PDF was ever built
    }
    return answer(*candidate, sourceSize);
}

void Ladder::collectText() {
    // Rotation is read once, from the document already open (poppler's GLib interface does not
    // report it, so each document asked would open the file a second time).
    std::vector<int> rotations(static_cast<std::size_t>(pageCount_));
    for (int index = 0; index < pageCount_; ++index) {
        rotations[static_cast<std::size_t>(index)] = document_->rotation(index);
    }
    textSpans_.resize(static_cast<std::size_t>(pageCount_));
    // The document already open is lent first; the other threads open their own.
    Lender<pdf::PdfDocument> documents([this] {
        pdf::OpenError ignored;
        return pdf::PdfDocument::open(source_, ignored);
    });
    documents.giveBack(std::move(document_));
    FirstError error;
    const auto never = [] { return false; };
    const auto collect = [&](int position, const pdf::PdfDocument& document, pdf::PagePixels&) {
        return makeAt(position, pageOrder_, error, never, [&](int index) {
            std::vector<Line> lines;
            if (rotations[static_cast<std::size_t>(index)] % 360 == 0) {
                lines = keepDrawnLines(pageLines(document, index));
            }
            // Each page is made by one thread: its entry has one writer.
            textSpans_[static_cast<std::size_t>(index)] = textSpill_.append(serializeLines(lines));
        });
    };
    if (!makeSideBySide(PageWorkers::shared(), documents, pageCount_, ownPixels_, collect)) {
        throw ConversionError::cannotRead();
    }
    error.rethrow();
}

void Ladder::orderByWeight(const RungImages& first) {
    // The first rung's first quality is never given up, so every page present has its image.
    const auto weight = [&](int index) {
        const auto page = static_cast<std::size_t>(index);
        const PageInfo& info = first.pages[page];
        return info.present
                   ? static_cast<double>(first.jpegs[0][page].length) / std::max(info.seconds, 1e-4)
                   : -1.0;
    };
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return weight(a) > weight(b); });
}

void Ladder::makeRung(RungWork& work) {
    const auto stop = [&] { return work.stop.load(); };
    const auto make = [&](int position, pdf::PageRenderer& renderer, pdf::PagePixels& pixels) {
        return makeAt(position, order_, work.error, stop,
                      [&](int index) { makePage(work, renderer, pixels, index); });
    };
    if (!makeSideBySide(PageWorkers::shared(), renderers_, pageCount_, ownPixels_, make)) {
        throw ConversionError::cannotRead();
    }
    work.error.rethrow();
}

void Ladder::makePage(RungWork& work, pdf::PageRenderer& renderer, pdf::PagePixels& pixels,
                      int index) {
    const auto began = std::chrono::steady_clock::now();
    RungImages& images = *work.images;
    const auto page = static_cast<std::size_t>(index);
    const auto size = renderer.displaySize(index);
    if (!size) {
        return; // a missing page is left out of this rung
    }
    const int dpi = work.rung->dpi;
    const double scale = dpi / 72.0;
    const double width = std::max(1.0, std::ceil(size->first * scale));
    const double height = std::max(1.0, std::ceil(size->second * scale));
    if (!std::isfinite(width) || !std::isfinite(height) ||
        !pdf::PageBitmap::fits(static_cast<long long>(std::min(width, 1e12)),
                               static_cast<long long>(std::min(height, 1e12)))) {
        throw ConversionError::cannotWrite();
    }
    std::optional<Image> image = renderer.renderImage(index, scale, static_cast<int>(width),
                                                      static_cast<int>(height), pixels);
    if (!image) {
        throw ConversionError::cannotWrite();
    }
    if (options_.grayscale) {
        if (auto grey = redrawOverBackground(*image, BackgroundColor::white, BitmapSpace::gray)) {
            image = std::move(grey);
        }
    }
    {
        std::lock_guard lock(work.mutex);
        images.pages[page] = {true, size->first, size->second};
    }
    const std::size_t qualities = work.rung->qualities.size();
    for (std::size_t q = 0; q < qualities; ++q) {
        {
            std::lock_guard lock(work.mutex);
            if (!images.live[q]) {
                continue;
            }
        }
        const SpillFile::Span span =
            images.spill.append(encodeJpeg(*image, work.rung->qualities[q]));
        std::lock_guard lock(work.mutex);
        images.jpegs[q][page] = span;
        images.totals[q] += span.length;
        // Over the limit, this quality will be passed over: there is a candidate already, or
        // this rung's first quality (which has every page this one has) will have become it.
        if (images.totals[q] > limit_ && (work.hadCandidate || q > 0)) {
            images.live[q] = 0;
            if (std::none_of(images.live.begin(), images.live.end(), [](char l) { return l; })) {
                work.stop = true; // nothing of this rung can be built: the rung is over
            }
        }
    }
    std::lock_guard lock(work.mutex);
    images.pages[page].seconds = secondsSince(began);
}

BuiltPdf Ladder::build(const RungImages& images, std::size_t quality) {
    if (!textCollected_) {
        const auto start = std::chrono::steady_clock::now();
        collectText();
        textCollected_ = true;
        if (trace_) {
            trace_->seconds.text = secondsSince(start);
        }
    }
    // cairo's bytes go to one temporary file in large pieces, and qpdf streams them from there
    // into another, which is the PDF.
    SpillFile drawn;
    std::string buffer;
    constexpr std::size_t chunk = 1 << 20;
    pdf::ImagePdfWriter writer([&](std::string_view bytes) {
        buffer.append(bytes);
        if (buffer.size() >= chunk) {
            drawn.append(buffer);
            buffer.clear();
        }
        return true;
    });
    if (!writer.ok()) {
        throw ConversionError::cannotWrite();
    }
    for (int index = 0; index < pageCount_; ++index) {
        throwIfStopped();
        const auto page = static_cast<std::size_t>(index);
        const auto& info = images.pages[page];
        if (!info.present) {
            continue;
        }
        drawPage(writer,
                 Page{images.spill.read(images.jpegs[quality][page]), info.width, info.height,
                      deserializeLines(textSpill_.read(textSpans_[page]))},
                 drawKeptLines);
    }
    if (!writer.finish()) {
        throw ConversionError::cannotWrite();
    }
    drawn.append(buffer);

    BuiltPdf pdf{std::make_unique<SpillFile>(), 0};
    std::FILE* in = drawn.openStream("rb");
    std::FILE* out = pdf.file->openStream("wb");
    const bool written = pdf::makeTextInvisible(in, out);
    const bool inClosed = !in || std::fclose(in) == 0;
    const bool outClosed = !out || std::fclose(out) == 0;
    pdf.size = pdf.file->size();
    if (!written || !inClosed || !outClosed || pdf.size <= 0) {
        throw ConversionError::cannotWrite();
    }
    return pdf;
}

void Ladder::ensureBuilt(Candidate& candidate) {
    if (candidate.pdf) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    candidate.pdf = build(*candidate.images, candidate.quality);
    candidate.images.reset();
    if (trace_) {
        trace_->seconds.build += secondsSince(start);
        trace_->steps[candidate.step].pdfBytes = candidate.pdf->size;
    }
}

std::string Ladder::answer(Candidate& candidate, std::optional<std::uintmax_t> sourceSize) {
    // Nothing fitted. A "lighter" PDF is never heavier than the file the user gave: the answer
    // is the smallest of the candidate, the source re-saved without its attributes and the
    // source's own bytes, in that order on a tie. Only the answer is read into memory.
    SpillFile resaved;
    long long resavedSize = -1;
    if (std::FILE* out = resaved.openStream("wb")) {
        const bool written = pdf::resaveWithoutAttributes(source_, out);
        if (std::fclose(out) == 0 && written) {
            resavedSize = resaved.size();
        }
    }
    struct Other {
        Trace::Kept kind;
        long long size;
    };
    std::vector<Other> others;
    if (resavedSize > 0) {
        others.push_back({Trace::Kept::resavedSource, resavedSize});
    }
    if (sourceSize) {
        others.push_back({Trace::Kept::source, static_cast<long long>(*sourceSize)});
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const Other& a, const Other& b) { return a.size < b.size; });
    // Strictly smaller than the candidate? One not built yet is at least its images' total, so it
    // is built only when that total does not decide.
    const auto beatsCandidate = [&](long long size) {
        if (!candidate.pdf && size < candidate.jpegBytes) {
            return true;
        }
        ensureBuilt(candidate);
        return size < candidate.pdf->size;
    };
    for (const Other& other : others) {
        if (!beatsCandidate(other.size)) {
            break;
        }
        std::optional<std::string> bytes = other.kind == Trace::Kept::resavedSource
                                               ? std::optional(resaved.read({0, other.size}))
                                               : readWholeFile(source_);
        if (bytes && static_cast<long long>(bytes->size()) <= other.size) {
            if (trace_) {
                trace_->kept = other.kind;
            }
            return std::move(*bytes);
        }
    }
    ensureBuilt(candidate);
    return candidate.pdf->bytes();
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
    auto document = openSource(source);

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

    return Ladder(source, std::move(document), limit, options, trace)
        .run(ec ? std::nullopt : std::optional<std::uintmax_t>(fileSize));
}

std::string makePDF(const std::vector<Page>& pages) {
    std::string drawn;
    pdf::ImagePdfWriter writer([&drawn](std::string_view bytes) {
        drawn.append(bytes);
        return true;
    });
    if (!writer.ok()) {
        throw ConversionError::cannotWrite();
    }
    const std::vector<Page> a4{{{}, a4Width, a4Height, {}}};
    for (const auto& page : pages.empty() ? a4 : pages) {
        drawPage(writer, page, drawInvisibleText);
    }
    // Every text object of the document is the invisible layer: set render mode 3 on all.
    auto bytes = writer.finish() ? pdf::makeTextInvisible(drawn) : std::nullopt;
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
