#include "engine/atomic_write.h"

#include "engine/conversion_error.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace vrix {

namespace fs = std::filesystem;

namespace {

std::string randomTag() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (int i = 0; i < 10; ++i)
        tag += digits[generator() % 36];
    return tag;
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A hidden, exclusively created file beside the target, so the rename stays within one file
// system. Returns the open descriptor, or -1.
int createSiblingTemporary(const fs::path& target, fs::path& temporary) {
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = ".";
        name.append(target.filename().string()).append(".").append(randomTag()).append(".tmp");
        temporary = folder / name;
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

void commitOrDiscard(bool ok, const fs::path& temporary, const fs::path& target) {
    if (ok)
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        throw ConversionError::cannotWrite();
    }
}

} // namespace

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    fs::path temporary;
    const int descriptor = createSiblingTemporary(target, temporary);
    if (descriptor < 0)
        throw ConversionError::cannotWrite();
    bool ok = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    ok = (::close(descriptor) == 0) && ok;
    commitOrDiscard(ok, temporary, target);
}

void writeFileAtomically(const fs::path& target,
                         const std::function<bool(const fs::path&)>& writer) {
    fs::path temporary;
    const int descriptor = createSiblingTemporary(target, temporary);
    if (descriptor < 0)
        throw ConversionError::cannotWrite();
    ::close(descriptor);
    bool ok = false;
    try {
        ok = writer(temporary);
    } catch (...) {
        ::unlink(temporary.c_str()); // the writer's own error says more than cannotWrite
        throw;
    }
    if (ok) {
        // The writer closed its own handle; flush the data before the rename publishes it.
        const int reopened = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        ok = reopened >= 0 && ::fsync(reopened) == 0;
        if (reopened >= 0)
            ::close(reopened);
    }
    commitOrDiscard(ok, temporary, target);
}

} // namespace vrix
