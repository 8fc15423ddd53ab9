#include "engine/pdf_to_images.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/output_paths.h"
#include "engine/output_target.h"
#include "engine/page_workers.h"
#include "platform/lifetime/staging_registry.h"
#include "platform/lifetime/stop_signal.h"
#include "platform/pdf/page_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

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

struct PageJob {
    OutputFormat format;
    const ImageOptions& options;
    double scale;
    std::string stem; // the source's name and the suffix
    bool numbered;    // a document of several pages numbers its images

    std::string baseName(int index) const {
        return numbered ? stem + '-' + std::to_string(index + 1) : stem;
    }
};

// A page's file, written whole and flushed to disk under a hidden name in the output folder ahead
// of its turn, so that at its turn a rename publishes it: the flushing, the slow part of a write,
// is done side by side like the rendering. Removed when it goes unpublished; listed as staging
// until then.
class StagedFile {
public:
    // Nothing when it cannot be written; the page is then written at its turn from memory.
    static std::optional<StagedFile> write(const std::filesystem::path& folder,
                                           const std::string& name, std::string_view bytes) {
        StagedFile staged(siblingTemporaryPath(folder / name, ".page"));
        try {
            writeFileAtomically(staged.path_, bytes);
        } catch (const ConversionError&) {
            staged.path_.clear(); // nothing is left there
            return std::nullopt;
        }
        return staged;
    }

    StagedFile(StagedFile&& other) noexcept
        : path_(std::exchange(other.path_, {})), listed_(std::move(other.listed_)) {}
    StagedFile& operator=(StagedFile&& other) noexcept {
        std::swap(path_, other.path_);
        std::swap(listed_, other.listed_);
        return *this;
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

    // Gives it the target's name and returns that name. Throws as OutputTarget::publish; the
    // destructor then removes it.
    std::filesystem::path publish(OutputTarget& target) {
        const std::filesystem::path published = target.publish(path_);
        path_.clear();
        listed_.drop();
        return published;
    }

private:
    explicit StagedFile(std::filesystem::path path) : path_(std::move(path)), listed_(path_) {}
    std::filesystem::path path_;
    StagingEntry listed_; // after the path: dropped once the file is removed
};

// One page rendered and encoded, waiting for its turn to be written. Errors are kept for that
// turn, on the side of the name's reservation where they happen: rendering fails before it, the
// encoder after it.
struct MadePage {
    bool ready = false;
    bool skipped = false; // empty, too large to render, or not drawn: left out, number kept
    std::string bytes;    // encoded, unless staged
    std::optional<StagedFile> staged;
    std::exception_ptr renderError;
    std::exception_ptr encodeError;
};

// The page over white at the scale, in grey when asked; nothing for a page that is skipped.
std::optional<Image> renderPage(pdf::PageRenderer& renderer, pdf::PagePixels& memory, int index,
                                const PageJob& job) {
    const auto size = renderer.displaySize(index);
    if (!size) {
        return std::nullopt;
    }
    const long long width = pixels(size->first, job.scale);
    const long long height = pixels(size->second, job.scale);
    if (width < 1 || height < 1 || !pdf::PageBitmap::fits(width, height)) {
        return std::nullopt;
    }
    auto bitmap = renderer.render(index, job.scale, static_cast<int>(width),
                                  static_cast<int>(height), memory);
    if (!bitmap) {
        return std::nullopt;
    }
    auto image = pdf::PageRenderer::packedImage(std::move(*bitmap), memory);
    if (!image) {
        throw ConversionError::cannotWrite();
    }
    if (job.options.grayscale) {
        if (auto grey = redrawOverBackground(*image, BackgroundColor::white, BitmapSpace::gray)) {
            image = std::move(grey);
        }
    }
    return image;
}

std::string encodePage(const Image& image, const PageJob& job) {
    const ImageOptions& options = job.options;
    if (options.sizeLimitActive()) {
        return encodeImage(image, job.format, options, nullptr, options.byteBudget());
    }
    const auto type = imageType(job.format);
    if (!type) {
        throw ConversionError::formatUnavailable(job.format);
    }
    ImageDestination destination = openDestination(*type, job.format);
    addImage(image, destination, job.format, options, nullptr, options.quality);
    try {
        return destination.finalize();
    } catch (const ImageError&) {
        throw ConversionError::cannotWrite();
    }
}

MadePage makePage(pdf::PageRenderer& renderer, pdf::PagePixels& memory, int index,
                  const PageJob& job) {
    MadePage page;
    page.ready = true;
    std::optional<Image> image;
    try {
        image = renderPage(renderer, memory, index, job);
    } catch (...) {
        page.renderError = std::current_exception();
        return page;
    }
    if (!image) {
        page.skipped = true;
        return page;
    }
    try {
        page.bytes = encodePage(*image, job);
    } catch (...) {
        page.encodeError = std::current_exception();
    }
    return page;
}

// The pages of one document made side by side: by the page workers, in turn with the other
// conversions' pages, and by the conversion's thread, which asks for them in page order and makes
// a page itself when no worker has started it. A page is taken only while fewer than `window` are
// taken and not yet handed to the conversion's thread: memory is bounded by the pages in flight,
// whatever the length of the document. Each page is drawn with an open document borrowed for it
// (poppler draws one page of a document at a time).
class PageMaker final : public PageWorkers::Work {
public:
    PageMaker(const std::filesystem::path& source, int pageCount, const PageJob& job)
        : job_(job), pages_(static_cast<std::size_t>(pageCount)),
          window_(2 * PageWorkers::shared().size()),
          renderers_([&source] { return pdf::PageRenderer::open(source); }),
          offer_(PageWorkers::shared(), *this) {}

    // Takes the document's work off the workers' queues and waits for the pages being made: no
    // page is taken once the conversion is over.
    ~PageMaker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            // The pages staged ahead go first: should a page being made never end (the quit then
            // ends the process), none of them is left behind in the user's folder.
            for (auto& page : pages_) {
                page.staged.reset();
            }
        }
        offer_.withdraw();
    }

    PageMaker(const PageMaker&) = delete;
    PageMaker& operator=(const PageMaker&) = delete;

    // Page `index`, asked for in page order: the pages before it are done with. Made here when
    // no worker has taken it.
    MadePage take(int index) {
        const auto at = static_cast<std::size_t>(index);
        bool moved = false;
        {
            std::lock_guard lock(mutex_);
            moved = index > handedOut_;
            handedOut_ = index;
        }
        if (moved) {
            offer_.more(); // the window moved: the workers may take a page again
        }
        std::unique_lock lock(mutex_);
        // The quit raises a flag, not this condition: look at it now and then, so that a page a
        // worker never finishes does not keep the conversion from ending.
        while (!made_.wait_for(lock, std::chrono::milliseconds(100),
                               [&] { return pages_[at].ready || next_ <= index; })) {
            throwIfStopped();
        }
        if (pages_[at].ready) {
            return std::move(pages_[at]);
        }
        next_ = index + 1;
        lock.unlock();
        throwIfStopped();
        auto renderer = renderers_.borrow();
        if (!renderer) {
            throw ConversionError::cannotRead();
        }
        return makePage(*renderer, ownMemory_, index, job_);
    }

    // The output folder, once the conversion's thread has it: pages made from then on are staged
    // there.
    void useFolder(const std::filesystem::path& folder) {
        std::lock_guard lock(mutex_);
        if (!folder_) {
            folder_ = folder;
        }
    }

    bool makeOne(pdf::PagePixels& pixels) override {
        if (!canTake()) {
            return false;
        }
        auto renderer = renderers_.borrow();
        if (!renderer) {
            // The file does not open here: the conversion's thread makes the rest, or says why
            // it cannot.
            std::lock_guard lock(mutex_);
            workersLeft_ = true;
            return false;
        }
        int index = 0;
        {
            std::lock_guard lock(mutex_);
            if (!canTakeLocked()) {
                return false;
            }
            index = next_++;
        }
        MadePage page;
        try {
            page = makePage(*renderer, pixels, index, job_);
            stage(page, index);
        } catch (...) {
            page.ready = true;
            page.renderError = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        pages_[static_cast<std::size_t>(index)] = std::move(page);
        made_.notify_all();
        return true;
    }

private:
    // Writes the page's file ahead once the output folder is known.
    void stage(MadePage& page, int index) {
        if (page.skipped || page.renderError || page.encodeError) {
            return;
        }
        std::optional<std::filesystem::path> folder;
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                return; // the conversion is over: nothing more goes into the folder
            }
            folder = folder_;
        }
        if (folder) {
            page.staged = StagedFile::write(*folder, job_.baseName(index), page.bytes);
            if (page.staged) {
                std::string().swap(page.bytes);
            }
        }
    }

    bool canTakeLocked() const {
        return !stop_ && !workersLeft_ && next_ < static_cast<int>(pages_.size()) &&
               next_ < handedOut_ + window_ && !stopRequested();
    }
    bool canTake() {
        std::lock_guard lock(mutex_);
        return canTakeLocked();
    }

    const PageJob& job_;
    std::mutex mutex_;
    std::condition_variable made_; // a page is ready
    std::vector<MadePage> pages_;
    const int window_;
    int next_ = 0;      // the first page nobody has taken
    int handedOut_ = 0; // pages before it are done with
    bool stop_ = false;
    bool workersLeft_ = false; // a worker could not open the file
    std::optional<std::filesystem::path> folder_;
    Lender<pdf::PageRenderer> renderers_;
    pdf::PagePixels ownMemory_; // for the pages made on the conversion's thread
    PageWorkers::Offer offer_;  // last: withdrawn before the rest goes
};

// Takes the pages in page order, reserves each one's name and writes its file; returns the
// locations written.
std::vector<std::filesystem::path> writePagesInOrder(PageMaker& maker,
                                                     const std::filesystem::path& source,
                                                     int pageCount, const PageJob& job,
                                                     const OutputOptions& outputOptions) {
    std::vector<std::filesystem::path> written;
    for (int index = 0; index < pageCount; ++index) {
        MadePage page = maker.take(index);
        throwIfStopped();
        if (page.renderError) {
            std::rethrow_exception(page.renderError);
        }
        if (page.skipped) {
            continue;
        }

        const auto folder = outputFolder(source, outputOptions);
        maker.useFolder(folder);
        OutputTarget target(folder, job.baseName(index), fileExtension(job.format), source,
                            outputOptions.conflict);
        // Encoded bytes reach the location only whole, by a rename: an encoder that fails leaves
        // nothing there to remove.
        if (page.encodeError) {
            std::rethrow_exception(page.encodeError);
        }
        written.push_back(page.staged ? page.staged->publish(target)
                                      : writeFileAtomically(target, page.bytes));
    }
    return written;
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
    const int pageCount = openWithPages(source)->pageCount();
    const PageJob job{format, imageOptions, std::max(imageOptions.pdfDPI, minimumDPI) / 72.0,
                      withoutTrailingSeparators(source).stem().string() + outputOptions.suffix,
                      pageCount > 1};

    // Pages are made ahead; here each one's name is reserved and its file written in page
    // order, so an error or a quit at a page leaves the pages before it on disk, unreported,
    // and nothing after it. They stay even on a quit: under the overwrite policy a page may
    // have replaced the user's own file of that name, and taking it back would leave neither.
    PageMaker maker(source, pageCount, job);
    auto written = writePagesInOrder(maker, source, pageCount, job, outputOptions);
    if (written.empty()) {
        throw ConversionError::cannotRead();
    }
    return written;
}

} // namespace vrix
