#include "platform/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrix {

bool isSpecialFile(const std::filesystem::path& location) noexcept {
    struct stat info {};
    if (::stat(location.c_str(), &info) != 0)
        return false;
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int openRegularFile(const std::filesystem::path& location) noexcept {
    // Refused by its type first: even an opening that does not wait lets a writer blocked on a
    // pipe go on into a closed pipe, and resets the board behind a serial device.
    struct stat named {};
    if (::stat(location.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return -1;
    // O_NONBLOCK: should a pipe take the name meanwhile, it opens at once instead of waiting for
    // a writer (and a file another program holds a lease on is refused instead of waited for);
    // the type is then checked on the open descriptor.
    const int descriptor = ::open(location.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& location,
                                           std::uintmax_t maxBytes) {
    struct Descriptor {
        int value;
        ~Descriptor() {
            if (value >= 0)
                ::close(value);
        }
    } const file{openRegularFile(location)};
    if (file.value < 0)
        return std::nullopt;
    std::string bytes;
    struct stat info {};
    if (::fstat(file.value, &info) == 0 && info.st_size > 0) {
        if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
            return std::nullopt;
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(file.value, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        if (static_cast<std::uintmax_t>(n) > maxBytes - bytes.size())
            return std::nullopt; // grew past the bound while being read
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace vrix
