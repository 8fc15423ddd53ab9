#include "platform/files/no_replace_rename.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrix {

namespace {

std::atomic<NoReplaceMethod> forcedMethod{NoReplaceMethod::kernelFlag};

bool lacksFlag(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// The name is taken by the link itself; the old name then goes.
// Returns 1 when published, 0 when refused (errno set), -1 when links are not supported here.
int renameByLink(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str()); // a hidden name left over on failure is harmless
        return 1;
    }
    // EPERM: FAT and exFAT, or a folder; ENOSYS: a FUSE file system that implements no links.
    if (errno == EPERM || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP ||
        errno == EMLINK || errno == EXDEV)
        return -1;
    return 0;
}

// The name is claimed by creating an empty file or folder there exclusively; the rename then
// replaces only that placeholder of ours.
bool renameOverClaimedName(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return false;
    const bool folder = S_ISDIR(info.st_mode);
    struct stat placeholder {};
    if (folder) {
        if (::mkdir(to.c_str(), 0700) != 0 || ::lstat(to.c_str(), &placeholder) != 0)
            return false;
    } else {
        const int descriptor = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return false;
        ::fstat(descriptor, &placeholder);
        ::close(descriptor);
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    int error = errno;
    // The placeholder goes only while it is still ours and empty: a program that opened the
    // name meanwhile may have written its data into it (a folder is only removed while empty).
    struct stat now {};
    if (::lstat(to.c_str(), &now) == 0 && now.st_ino == placeholder.st_ino &&
        now.st_dev == placeholder.st_dev && (folder || now.st_size == 0) &&
        (folder ? ::rmdir(to.c_str()) : ::unlink(to.c_str())) == 0) {
        // The name held nothing but our placeholder, so it was not taken: the file system
        // refuses to rename over a name that exists. Trying further numbers would never end.
        if (error == EEXIST || error == ENOTEMPTY)
            error = EOPNOTSUPP;
    }
    errno = error;
    return false;
}

} // namespace

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    const NoReplaceMethod method = forcedMethod.load(std::memory_order_relaxed);
    if (method == NoReplaceMethod::kernelFlag) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (!lacksFlag(errno))
            return false;
    }
    if (method != NoReplaceMethod::claimedName) {
        const int linked = renameByLink(from, to);
        if (linked >= 0)
            return linked == 1;
    }
    return renameOverClaimedName(from, to);
}

void useNoReplaceMethodForTesting(NoReplaceMethod method) noexcept {
    forcedMethod.store(method, std::memory_order_relaxed);
}

} // namespace vrix
