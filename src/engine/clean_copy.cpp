#include "engine/clean_copy.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "engine/converter_boundary.h"
#include "engine/image_pipeline.h"
#include "engine/output_paths.h"
#include "engine/pdf_to_images.h"
#include "model/file_kind.h"
#include "platform/files/no_replace_rename.h"
#include "platform/files/regular_file.h"
#include "platform/image/image_source.h"
#include "platform/lifetime/staging_registry.h"
#include "platform/lifetime/stop_signal.h"
#include "platform/pdf/pdf_rewrite.h"

#include <cerrno>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vrix {

namespace fs = std::filesystem;

namespace {

ImageOptions cleanImageOptions() {
    ImageOptions options;
    options.quality = 0.92;
    options.resizeMode = ResizeMode::none;
    options.maxSide = 2048;
    options.percentage = 50;
    options.grayscale = false;
    options.metadata = MetadataMode::removeAll;
    options.background = BackgroundColor::white;
    options.pdfDPI = 150;
    options.maxKB = 0;
    return options;
}

bool hasKey(const std::optional<MetadataGroup>& group, std::string_view key) {
    if (!group) {
        return false;
    }
    for (const auto& present : group->keys()) {
        if (present == key) {
            return true;
        }
    }
    return false;
}

// An XMP packet can hold authors, places and edit history as well as the other groups, so an
// image that carries one is cleaned too.
bool hasXmp(const fs::path& source) {
    try {
        auto image = Exiv2::ImageFactory::open(source.string());
        if (image.get() == nullptr) {
            return false;
        }
        image->readMetadata();
        return !image->xmpPacket().empty() || !image->xmpData().empty();
    } catch (const std::exception&) {
        return false;
    }
}

// The location resolved as far as the file system lets it; where it cannot be (a folder that
// is writable but not searchable resolves nothing), the absolute path with "." and ".."
// removed, so two unresolvable locations never compare equal by both being empty.
fs::path comparable(const fs::path& location) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(location, error);
    if (!error && !resolved.empty()) {
        return resolved;
    }
    const fs::path absolute = fs::absolute(location, error);
    return (error ? location : absolute).lexically_normal();
}

// Gives the finished copy the first free name of the pattern. The name is taken by the rename
// itself, so concurrent copies never share one, and nothing shows under it before the copy is
// whole. A name that cannot be taken for any reason but being taken (too long for the file
// system, say) throws cannotWrite.
fs::path publish(const fs::path& staged, const fs::path& source, const fs::path& folder) {
    const std::string stem = source.stem().string();
    const std::string extension = source.extension().string(); // with its dot, or empty
    const fs::path sourcePath = comparable(source);
    for (long long n = 1;; ++n) {
        const fs::path candidate = n == 1 ? folder / source.filename()
                                          : folder / (stem + " " + std::to_string(n) + extension);
        if (comparable(candidate) == sourcePath) {
            continue;
        }
        if (renameWithoutReplacing(staged, candidate)) {
            return candidate;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw ConversionError::cannotWrite();
        }
    }
}

// A hidden file beside the copy's name, created empty and exclusively, for the copy to be made
// in, listed as staging. Throws cannotWrite when it cannot be created, WorkStopped once the
// program is quitting.
fs::path createStagingFile(const fs::path& near, StagingEntry& listed) {
    for (int attempt = 0;; ++attempt) {
        const fs::path staging = siblingTemporaryPath(near, ".clean.tmp");
        listed = StagingEntry(staging);
        const int descriptor =
            ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0) {
            ::close(descriptor);
            return staging;
        }
        if (errno != EEXIST || attempt == 15) {
            throw ConversionError::cannotWrite();
        }
    }
}

// Copies the file's bytes into the staging file in pieces, hearing the quit between two of them:
// a large video is left within one piece. Throws cannotRead or cannotWrite by the side that
// failed, WorkStopped once the program is quitting.
void copyInPieces(const fs::path& source, const fs::path& staged) {
    struct Descriptor {
        int value;
        ~Descriptor() {
            if (value >= 0) {
                ::close(value);
            }
        }
    };
    const Descriptor in{openRegularFile(source)};
    if (in.value < 0) {
        throw ConversionError::cannotRead();
    }
    // Made by us a moment ago: a link another user of a shared folder put in its place is not
    // followed, so no file of ours elsewhere is cut to nothing.
    Descriptor out{::open(staged.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC)};
    if (out.value < 0) {
        throw ConversionError::cannotWrite();
    }
    constexpr std::size_t piece = std::size_t(1) << 20;
    // The kernel copies (or the file system shares the blocks) as long as it can between these
    // two files; the rest goes through a buffer, which also tells a failed read from a failed
    // write. It also confirms the end: some file systems report none copied short of it.
    bool inKernel = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        throwIfStopped();
        if (inKernel) {
            const ssize_t copied =
                ::copy_file_range(in.value, nullptr, out.value, nullptr, piece, 0);
            if (copied > 0 || (copied < 0 && errno == EINTR)) {
                continue;
            }
            inKernel = false;
            buffer.reset(new char[piece]);
        }
        const ssize_t got = ::read(in.value, buffer.get(), piece);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw ConversionError::cannotRead();
        }
        if (got == 0) {
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote =
                ::write(out.value, buffer.get() + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                throw ConversionError::cannotWrite();
            }
            done += wrote;
        }
    }
    // Whole on disk before a name shows it; a write the disk refuses late fails here.
    const bool flushed = ::fsync(out.value) == 0;
    const bool closed = ::close(std::exchange(out.value, -1)) == 0;
    if (!flushed || !closed) {
        throw ConversionError::cannotWrite();
    }
}

// Which side a package's copy failed on (a file's copy in pieces tells it itself). Its hidden
// name was free in the folder, so a source that is gone, closed to us or no plain file failed the
// reading; anything else (a full disk, a file too large for the folder's file system, a failing
// device, what the copy refuses such as a pipe inside the package) counts as the writing.
ConversionError copyFailure(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
        case ENOENT:
        case EACCES:
        case EPERM:
        case ENOTSUP:
            return ConversionError::cannotRead();
        default:
            break;
        }
    }
    return ConversionError::cannotWrite();
}

void cleanPDF(const fs::path& source, const fs::path& output) {
    openPDFDocument(source); // cannotRead or locked
    const auto resaved = pdf::resaveWithoutAttributes(source);
    if (!resaved.bytes) {
        throw ConversionError::cannotWrite();
    }
    writeFileAtomically(output, *resaved.bytes);
}

} // namespace

OutputFormat sameImageFormat(const fs::path& source) {
    const std::string extension = lowercaseExtension(source);
    if (extension == "png") {
        return OutputFormat::png;
    }
    if (extension == "heic" || extension == "heif") {
        return OutputFormat::heic;
    }
    if (extension == "tif" || extension == "tiff") {
        return OutputFormat::tiff;
    }
    if (extension == "gif") {
        return OutputFormat::gif;
    }
    if (extension == "bmp") {
        return OutputFormat::bmp;
    }
    return OutputFormat::jpeg;
}

bool imageNeedsCleaning(const fs::path& source) {
    const auto image = ImageSource::open(source);
    if (!image || image->properties().empty()) {
        return true;
    }
    const ImageProperties& properties = image->properties();
    if ((properties.gps && !properties.gps->empty()) ||
        (properties.iptc && !properties.iptc->empty())) {
        return true;
    }
    if (properties.exif) {
        for (const auto& key : properties.exif->keys()) {
            if (key != "Exif.Photo.PixelXDimension" && key != "Exif.Photo.PixelYDimension" &&
                key != "Exif.Photo.ColorSpace") {
                return true;
            }
        }
    }
    for (const char* key : {"Exif.Image.Make", "Exif.Image.Model", "Exif.Image.DateTime",
                            "Exif.Image.Software", "Exif.Image.Artist"}) {
        if (hasKey(properties.tiff, key)) {
            return true;
        }
    }
    if (properties.orientation != 0 && properties.orientation != 1) {
        return true;
    }
    return hasXmp(source);
}

namespace {

fs::path copyCleaned(const fs::path& given, const fs::path& folder) {
    // A package typed as "Lettera.rtfd/" is the folder "Lettera.rtfd": named and placed alike.
    const fs::path source = withoutTrailingSeparators(given);
    // A pipe, a device or a socket: reading it could wait for ever. Refused before it is opened.
    if (isSpecialFile(source)) {
        throw ConversionError::cannotRead();
    }
    std::error_code error;
    if (fs::create_directories(folder, error); error) {
        throw ConversionError::cannotWrite();
    }
    enum class Action { cleanPDF, reencode, copy };
    Action action = Action::copy;
    switch (fileKind(source)) {
    case FileKind::pdf:
        action = Action::cleanPDF;
        break;
    case FileKind::image:
        action = imageNeedsCleaning(source) ? Action::reencode : Action::copy;
        break;
    default:
        break;
    }
    // Anything else is copied as it is: a package folder (an .rtfd) whole.
    const bool wholeFolder = action == Action::copy && fs::is_directory(source, error);
    // The copy is made under a hidden name and shown under its own only once whole. The hidden
    // one is listed as staging, so a copy cut short (the program ending while a library call
    // hangs) leaves nothing either.
    StagingEntry listed;
    fs::path staged;
    if (wholeFolder) {
        staged = siblingTemporaryPath(folder / source.filename(), ".clean.tmp");
        listed = StagingEntry(staged);
    } else {
        staged = createStagingFile(folder / source.filename(), listed);
    }
    try {
        switch (action) {
        case Action::cleanPDF:
            cleanPDF(source, staged);
            break;
        case Action::reencode:
            zaduravOmage(source, staged, sameImageFormat(source), cleanImageOptions());
            break;
        case Action::copy:
            if (wholeFolder) {
                try {
                    fs::copy(source, staged,
                             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
                } catch (const std::system_error& failure) {
                    throw copyFailure(failure.code());
                }
            } else {
                copyInPieces(source, staged);
            }
            break;
        }
        return publish(staged, source, folder);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staged, ignored); // only ever this copy's hidden file or folder
        throw;
    }
}

} // namespace

fs::path cleanCopy(const fs::path& source, const fs::path& folder) {
    return endingAsConversionError([&] { return copyCleaned(source, folder); });
}

} // namespace vrix
