/*
 * Recognises the program's own staging files and folders by name and file type; lstat examines a
 * symbolic link as itself, so a link, being neither regular file nor folder, never matches.
 */
#include "engine/staging_names.h"

#include "engine/atomic_write.h"
#include "engine/scratch_folder.h"

#include <sys/stat.h>

namespace vrix {

bool isOwnStagingPath(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    const std::string name = path.filename().string();
    const bool file = S_ISREG(info.st_mode);
    const bool folder = S_ISDIR(info.st_mode);
    // The suffixes of writeFileAtomically, of the pages staged ahead and of clean copies.
    if (file && (isSiblingTemporaryName(name, ".tmp") || isSiblingTemporaryName(name, ".page")))
        return true;
    if ((file || folder) && isSiblingTemporaryName(name, ".clean.tmp"))
        return true;
    // A scratch folder counts only when all twelve permission bits, setuid, setgid and sticky
    // included, are exactly 0700.
    return folder && (info.st_mode & 07777) == 0700 && ScratchFolder::isScratchFolderName(name);
}

} // namespace vrix
