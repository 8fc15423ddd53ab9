// Renaming without replacing where the file system lacks the kernel's no-replace flag (NFS,
// older FUSE file systems) and hard links too (FAT and exFAT, FUSE file systems that implement
// no links, some network shares). Each case runs in a child process whose seccomp filter makes
// those calls fail with the error such a file system gives, so the fallbacks are chosen as they
// would be there: a name already taken is never replaced, a free one is taken, and nothing of
// ours is left behind either way.

#include "platform/files/no_replace_rename.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vrix;

namespace {

using Folder = vrix::fixtures::TempDir;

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
    int renameFlagError;     // renameat2 with a flag
    int linkError;           // link and linkat
    int renameOverError = 0; // a plain rename
};

constexpr FileSystem fileSystems[] = {
    {"with the flag", 0, 0},
    {"without the flag (NFS)", EINVAL, 0},
    {"without the flag or links (FAT)", EINVAL, EPERM},
    {"without the flag or links (FUSE)", EINVAL, ENOSYS},
    {"without the flag or links (network share)", EINVAL, EOPNOTSUPP},
};

#ifdef SYS_link
constexpr unsigned plainLink = SYS_link;
#else
constexpr unsigned plainLink = SYS_linkat;
#endif
#ifdef SYS_rename
constexpr unsigned plainRename = SYS_rename;
#else
constexpr unsigned plainRename = SYS_renameat;
#endif

// Makes the calls the file system lacks fail with its errors, in this process from now on.
bool actLike(const FileSystem& system) {
    const auto result = [](int error) {
        return error == 0 ? SECCOMP_RET_ALLOW : SECCOMP_RET_ERRNO | static_cast<unsigned>(error);
    };
    constexpr unsigned number = offsetof(seccomp_data, nr);
    // renameat2's flags: the low half of its fifth argument (a little-endian machine).
    constexpr unsigned flags = offsetof(seccomp_data, args) + 4 * sizeof(__u64);
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, number),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flags),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, result(system.renameOverError)),
        BPF_STMT(BPF_RET | BPF_K, result(system.renameFlagError)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, plainRename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, plainLink, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 2, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, result(system.renameOverError)),
        BPF_STMT(BPF_RET | BPF_K, result(system.linkError)),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

// Runs `work` on `folder` in a child process acting like the file system; returns what the work
// found wrong, one line each, or "no seccomp" when calls cannot be filtered here.
std::string inChild(const FileSystem& system, const Folder& folder,
                    const std::function<std::string(const Folder&)>& work) {
    const vrix::testing::ChildReport report = vrix::testing::runInChild(
        [&] { return actLike(system) ? work(folder) : std::string("no seccomp\n"); });
    if (!report.ended)
        return report.text + "the child ended abnormally: " + std::to_string(report.status) + "\n";
    return report.text;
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
        const std::string faults = inChild(system, folder, renameEverything);
        if (faults == "no seccomp\n")
            GTEST_SKIP() << "system calls cannot be filtered here";
        EXPECT_EQ(faults, "");
    }
}

// Where a plain rename refuses to replace anything, the placeholder cannot be renamed over: the
// rename fails as unsupported, not as a taken name (a caller would number on for ever), and
// leaves the placeholder and the finished file as they were found.
TEST(NoReplaceRenameTest, AFileSystemThatNeverRenamesOverANameFailsWithoutLeavingAnything) {
    const FileSystem refusing{"refusing to replace", EINVAL, EPERM, EEXIST};
    const Folder folder;
    const std::string faults = inChild(refusing, folder, [](const Folder& in) {
        std::string found;
        writeFile(in / ".Foto.jpg.staged", "new");
        fs::create_directories(in / ".Lettera.rtfd.staged");
        for (const char* name : {"Foto.jpg", "Lettera.rtfd"}) {
            const std::string staged = std::string(".") + name + ".staged";
            errno = 0;
            if (renameWithoutReplacing(in / staged, in / name))
                found += std::string(name) + " was renamed\n";
            else if (errno == EEXIST || errno == ENOTEMPTY)
                found += std::string(name) + " counted as taken\n";
        }
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(in.path()))
            names.insert(entry.path().filename().string());
        if (names != std::set<std::string>{".Foto.jpg.staged", ".Lettera.rtfd.staged"})
            found += "the folder changed\n";
        return found;
    });
    if (faults == "no seccomp\n")
        GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(faults, "");
}

} // namespace
