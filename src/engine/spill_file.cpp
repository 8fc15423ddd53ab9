/*
 * Implements SpillFile over one descriptor of an unnamed temporary file. append reserves a byte
 * range under the mutex by advancing end_, then writes it with pwrite outside the lock, so
 * concurrent appends fill disjoint ranges. read fetches a span with pread, which leaves the
 * descriptor's file position alone. clear truncates and resets end_, size asks the file system,
 * and openStream wraps a duplicated descriptor in a stdio stream for libraries that need a FILE.
 * Write and read-back failures throw ConversionError::cannotWrite; size and openStream report
 * failure with -1 or null instead.
 */
#include "engine/spill_file.h"

#include "engine/conversion_error.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vrix {

namespace {

// An open file that has no name: O_TMPFILE where the file system has it, else a named file
// removed at once.
int unnamedTemporaryFile() {
    // Without a usable temporary folder this returns -1, which the constructor turns into
    // cannotWrite.
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        return -1;
    }
#ifdef O_TMPFILE
    // O_TMPFILE makes a file that never has a folder entry; when the file system refuses it,
    // control falls through to the named file.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
#endif
    std::string name = (folder / "vrix-spill-XXXXXX").string();
    // mkostemp rewrites the six X characters in place, so it needs the writable buffer of name.
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

} // namespace

SpillFile::SpillFile() : fd_(unnamedTemporaryFile()) {
    if (fd_ < 0) {
        throw ConversionError::cannotWrite();
    }
}

SpillFile::~SpillFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

SpillFile::Span SpillFile::append(std::string_view bytes) {
    Span span;
    {
        std::lock_guard lock(mutex_);
        // Reserving the range and moving end_ in one locked step keeps appends from overlapping:
        // with end_ at 100, a 40-byte append gets {100, 40} and the next starts at 140.
        span = {end_, static_cast<std::int64_t>(bytes.size())};
        end_ += span.length;
    }
    // Each append has its own range, so the writes need no lock.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(span.offset + done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes is treated as failure; otherwise the loop could spin forever.
        if (wrote <= 0) {
            throw ConversionError::cannotWrite();
        }
        done += static_cast<std::size_t>(wrote);
    }
    return span;
}

std::string SpillFile::read(Span span) const {
    // Negative values are rejected before the cast to size_t would turn them into huge lengths.
    if (span.offset < 0 || span.length < 0) {
        throw ConversionError::cannotWrite();
    }
    std::string bytes(static_cast<std::size_t>(span.length), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(span.offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes read means the file ended before the span did, as with a span handed out
        // before clear().
        if (got <= 0) {
            throw ConversionError::cannotWrite();
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

void SpillFile::clear() {
    std::lock_guard lock(mutex_);
    if (::ftruncate(fd_, 0) != 0) {
        throw ConversionError::cannotWrite();
    }
    // Spans handed out before this point now lie past the end, and reading them throws.
    end_ = 0;
}

std::int64_t SpillFile::size() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::FILE* SpillFile::openStream(const char* mode) const {
    // A duplicate, so fclose closes only the copy; F_DUPFD_CLOEXEC keeps it out of child
    // processes.
    const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(copy, mode);
    if (!stream) {
        ::close(copy);
        return nullptr;
    }
    // The copy shares the file position with every other descriptor of the file.
    if (std::fseek(stream, 0, mode[0] == 'r' ? SEEK_SET : SEEK_END) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

} // namespace vrix
