#include "engine/clean_copy.h"

#include "engine/atomic_write.h"
#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "engine/output_paths.h"
#include "engine/pdf_to_images.h"
#include "model/file_kind.h"
#include "platform/image/image_source.h"
#include "platform/pdf/pdf_rewrite.h"

#include <cerrno>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

// Creates the first free name of the pattern exclusively and returns it: the file (or, for a
// package, the folder) now exists empty and belongs to this copy. A name that cannot be created
// for any reason but being taken throws the system's error.
fs::path claimName(const fs::path& source, const fs::path& folder, bool asFolder) {
    const std::string stem = source.stem().string();
    const std::string extension = source.extension().string(); // with its dot, or empty
    const fs::path sourcePath = comparable(source);
    for (long long n = 1;; ++n) {
        const fs::path candidate = n == 1 ? folder / source.filename()
                                          : folder / (stem + " " + std::to_string(n) + extension);
        std::error_code ec;
        if (comparable(candidate) == sourcePath || fs::exists(candidate, ec)) {
            continue;
        }
        if (asFolder) {
            if (::mkdir(candidate.c_str(), 0755) == 0) {
                return candidate;
            }
        } else {
            const int descriptor =
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (descriptor >= 0) {
                ::close(descriptor);
                return candidate;
            }
        }
        if (errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(),
                                    "cannot create " + candidate.string());
        }
    }
}

// Copies a package folder, its links as links, into a hidden folder beside the output and
// renames that over the claimed empty folder, so the copy appears whole.
void copyFolderWhole(const fs::path& source, const fs::path& output) {
    const fs::path temporary = siblingTemporaryPath(output, ".copy.tmp");
    try {
        fs::copy(source, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        fs::rename(temporary, output);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw;
    }
}

// Copies the bytes beside the output and renames them over it, so the copy appears whole.
void copyWhole(const fs::path& source, const fs::path& output) {
    const fs::path temporary = siblingTemporaryPath(output, ".copy.tmp");
    try {
        fs::copy_file(source, temporary, fs::copy_options::overwrite_existing);
        fs::rename(temporary, output);
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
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

fs::path cleanCopy(const fs::path& given, const fs::path& folder) {
    // A package typed as "Lettera.rtfd/" is the folder "Lettera.rtfd": named and placed alike.
    const fs::path source = withoutTrailingSeparators(given);
    fs::create_directories(folder);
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
    std::error_code error;
    const bool wholeFolder = action == Action::copy && fs::is_directory(source, error);
    fs::path output;
    try {
        output = claimName(source, folder, wholeFolder);
    } catch (const std::system_error&) {
        // An image re-encode reports an output it cannot write as cannotWrite, like every
        // image conversion; the PDF and the plain copy pass the system's error on.
        if (action == Action::reencode) {
            throw ConversionError::cannotWrite();
        }
        throw;
    }
    try {
        switch (action) {
        case Action::cleanPDF:
            cleanPDF(source, output);
            break;
        case Action::reencode:
            zaduravOmage(source, output, sameImageFormat(source), cleanImageOptions());
            break;
        case Action::copy:
            if (wholeFolder) {
                copyFolderWhole(source, output);
            } else {
                copyWhole(source, output);
            }
            break;
        }
    } catch (...) {
        // The claimed name was created empty by this copy; it must not stay behind.
        std::error_code ignored;
        if (wholeFolder) {
            fs::remove(output, ignored); // only ever removes the empty claimed folder
        } else if (fs::exists(output, ignored) && fs::file_size(output, ignored) == 0) {
            fs::remove(output, ignored);
        }
        throw;
    }
    return output;
}

} // namespace vrix
