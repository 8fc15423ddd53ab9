// Renaming without replacing where the file system lacks the kernel's no-replace flag (NFS,
// older FUSE file systems) and hard links too (FAT and exFAT, FUSE file systems that implement
// no links, some network shares). Each case runs in a child process whose seccomp filter makes
// those calls fail with the error such a file system gives, so the fallbacks are chosen as they
// would be there: a name already taken is never replaced, a free one is taken, and nothing of
// ours is left behind either way.

#include "platform/files/no_replace_rename.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vrix;

namespace {

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "vrix-no-replace-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

void writeFile(const fs::path& location, const std::string& text) {
    std::ofstream(location, std::ios::binary) << text;
}

std::string readFile(const fs::path& location) {
    std::ifstream in(location, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// What the file system lacks; 0 where the call works.
struct FileSystem {
    const char* what;
    int renameFlagError; // renameat2 with a flag
    int linkError;       // link and linkat
};

constexpr FileSystem fileSystems[] = {
    {"with the flag", 0, 0},
    {"without the flag (NFS)", EINVAL, 0},
    {"without the flag or links (FAT)", EINVAL, EPERM},
    {"without the flag or links (FUSE)", EINVAL, ENOSYS},
    {"without the flag or links (network share)", EINVAL, EOPNOTSUPP},
};

// Makes the calls the file system lacks fail with its errors, in this process from now on.
bool actLike(const FileSystem& system) {
    constexpr unsigned allow = SECCOMP_RET_ALLOW;
    const unsigned failRename = SECCOMP_RET_ERRNO | static_cast<unsigned>(system.renameFlagError);
    const unsigned failLink = SECCOMP_RET_ERRNO | static_cast<unsigned>(system.linkError);
    constexpr unsigned number = offsetof(seccomp_data, nr);
    // renameat2's flags: the low half of its fifth argument (a little-endian machine).
    constexpr unsigned flags = offsetof(seccomp_data, args) + 4 * sizeof(__u64);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, number),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flags), // a plain rename passes, flags 0
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, allow),
        BPF_STMT(BPF_RET | BPF_K, system.renameFlagError != 0 ? failRename : allow),
#ifdef SYS_link
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_link, 2, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 2, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, allow),
        BPF_STMT(BPF_RET | BPF_K, system.linkError != 0 ? failLink : allow),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

// The renames of a finished file and of a finished folder onto a taken name, then onto a free
// one. Returns what went wrong, one line each; empty when all held.
std::string renameEverything(const Folder& folder) {
    std::string faults;
    const auto check = [&](bool holds, const std::string& what) {
        if (!holds)
            faults += what + "\n";
    };
    writeFile(folder / ".Foto.jpg.staged", "new");
    writeFile(folder / "Foto.jpg", "mine");
    errno = 0;
    check(!renameWithoutReplacing(folder / ".Foto.jpg.staged", folder / "Foto.jpg"),
          "a taken name was renamed onto");
    check(errno == EEXIST, "a taken name gave errno " + std::to_string(errno));
    check(readFile(folder / "Foto.jpg") == "mine", "the user's file changed");
    check(readFile(folder / ".Foto.jpg.staged") == "new", "the staged file changed");
    check(renameWithoutReplacing(folder / ".Foto.jpg.staged", folder / "Foto 2.jpg"),
          "a free name was refused, errno " + std::to_string(errno));
    check(readFile(folder / "Foto 2.jpg") == "new", "the free name lacks the output");

    fs::create_directories(folder / ".Lettera.rtfd.staged");
    writeFile(folder / ".Lettera.rtfd.staged" / "TXT.rtf", "x");
    fs::create_directories(folder / "Lettera.rtfd");
    errno = 0;
    check(!renameWithoutReplacing(folder / ".Lettera.rtfd.staged", folder / "Lettera.rtfd"),
          "a taken folder name was renamed onto");
    check(errno == EEXIST || errno == ENOTEMPTY,
          "a taken folder name gave errno " + std::to_string(errno));
    check(fs::is_empty(folder / "Lettera.rtfd"), "the user's folder changed");
    check(renameWithoutReplacing(folder / ".Lettera.rtfd.staged", folder / "Lettera 2.rtfd"),
          "a free folder name was refused, errno " + std::to_string(errno));
    check(readFile(folder / "Lettera 2.rtfd" / "TXT.rtf") == "x",
          "the free folder name lacks the output");

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    check(names ==
              std::set<std::string>{"Foto.jpg", "Foto 2.jpg", "Lettera.rtfd", "Lettera 2.rtfd"},
          "the folder holds more or less than the outputs and the user's files");
    return faults;
}

TEST(NoReplaceRenameTest, NeverReplacesOnFileSystemsLackingTheFlagOrLinks) {
    for (const FileSystem& system : fileSystems) {
        SCOPED_TRACE(system.what);
        const Folder folder;
        ASSERT_FALSE(folder.path().empty());
        int report[2];
        ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            std::string faults = actLike(system) ? renameEverything(folder) : "no seccomp\n";
            const ssize_t written = ::write(report[1], faults.data(), faults.size());
            std::_Exit(written == static_cast<ssize_t>(faults.size()) ? 0 : 1);
        }
        ::close(report[1]);
        std::string faults;
        char buffer[1024];
        for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            faults.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(report[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (faults == "no seccomp\n")
            GTEST_SKIP() << "system calls cannot be filtered here";
        EXPECT_EQ(faults, "");
    }
}

} // namespace
