// Opening a user's file for reading: a pipe, a device or a socket is refused by its type before
// it is opened at all. Even an opening that does not wait has effects on the other end: it lets
// a writer blocked on the pipe go on, and the writer then meets a closed pipe (SIGPIPE); a
// serial device resets the board behind it. Checked by watching the pipe for any opening.

#include "platform/files/regular_file.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vrix;

namespace {

using Folder = vrix::fixtures::TempDir;

// Counts the openings of one file, by anyone, since the last call.
class Openings {
public:
    explicit Openings(const fs::path& file) : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (watch_ >= 0 && ::inotify_add_watch(watch_, file.c_str(), IN_OPEN) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    ~Openings() {
        if (watch_ >= 0)
            ::close(watch_);
    }
    Openings(const Openings&) = delete;
    Openings& operator=(const Openings&) = delete;

    bool isWatching() const { return watch_ >= 0; }

    int count() {
        int opened = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = ::read(watch_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_OPEN) != 0)
                    ++opened;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    int watch_;
};

TEST(RegularFile, APipeIsRefusedWithoutBeingOpened) {
    Folder folder;
    const fs::path pipe = folder / "tubo.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, folder / "collegamento.png");
    Openings openings(pipe);
    ASSERT_TRUE(openings.isWatching());

    for (const fs::path& location : {pipe, folder / "collegamento.png"}) {
        EXPECT_TRUE(isSpecialFile(location)) << location;
        const int descriptor = openRegularFile(location);
        EXPECT_EQ(descriptor, -1) << location;
        if (descriptor >= 0)
            ::close(descriptor);
        EXPECT_FALSE(readRegularFile(location)) << location;
        EXPECT_EQ(openings.count(), 0) << location << " was opened";
    }
}

TEST(RegularFile, ARegularFileIsReadWhole) {
    Folder folder;
    const fs::path file = folder / "nota.txt";
    std::ofstream(file) << "Prima riga\nSeconda riga\n";
    EXPECT_FALSE(isSpecialFile(file));
    EXPECT_EQ(readRegularFile(file), std::string("Prima riga\nSeconda riga\n"));
    EXPECT_FALSE(readRegularFile(file, 10)) << "more than the bound";
    EXPECT_FALSE(readRegularFile(folder / "mancante.txt"));
    EXPECT_FALSE(readRegularFile(folder / "")) << "a folder is no file to read";

    const int descriptor = openRegularFile(file);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0) << "handed back in blocking mode";
    EXPECT_NE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    ::close(descriptor);
}

} // namespace
