// What the engine stages is listed while it is in use, and the names the start-up clean-up takes
// for ours are exactly those the engine makes.
#include "engine/atomic_write.h"
#include "engine/scratch_folder.h"
#include "engine/staging_names.h"
#include "platform/lifetime/staging_registry.h"
#include "platform/lifetime/stop_signal.h"
#include "support/pdf_fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vrix {
namespace {

using namespace vrix::fixtures;

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(StagingNames, TheCleanUpTakesForOursExactlyWhatTheEngineMakes) {
    TempDir dir;
    const auto made = [&](std::string_view suffix) {
        const fs::path path = siblingTemporaryPath(dir / "Foto di Anna.jpg", suffix);
        writeFile(path, "dati");
        return path;
    };
    EXPECT_TRUE(isOwnStagingPath(made(".tmp")));
    EXPECT_TRUE(isOwnStagingPath(made(".page")));
    EXPECT_TRUE(isOwnStagingPath(made(".clean.tmp")));
    // A page's own temporary: the temporary of a staged page.
    const fs::path pageTemporary = siblingTemporaryPath(made(".page"), ".tmp");
    writeFile(pageTemporary, "dati");
    EXPECT_TRUE(isOwnStagingPath(pageTemporary));
    const ScratchFolder scratch;
    EXPECT_TRUE(isOwnStagingPath(scratch.path()));
    // A clean copy of a package is staged as a folder.
    const fs::path package = siblingTemporaryPath(dir / "Lettera.rtfd", ".clean.tmp");
    fs::create_directory(package);
    EXPECT_TRUE(isOwnStagingPath(package));

    // Near misses: the user's own files and folders, and links.
    const struct {
        const char* name;
        bool folder;
    } others[] = {
        {"Foto.jpg", false},
        {".Foto.jpg", false},
        {".Foto.jpg.tmp", false},
        {".Foto.jpg.abcdefghi.tmp", false},   // a tag one letter short
        {".Foto.jpg.abcdefghijk.tmp", false}, // one letter long
        {".Foto.jpg.ABCDEFGHIJ.tmp", false},  // letters we never use
        {".Foto.jpg.abcdefghij.temp", false},
        {".Foto.jpg.abcdefghij.tmp.bak", false},
        {"Foto.jpg.abcdefghij.tmp", false}, // not hidden
        {"..abcdefghij.tmp", false},        // no name before the tag
        {".Foto.jpg.abcdefghij.tmp", true}, // a folder under a file's name
        {".Foto.jpg.abcdefghij.page", true},
        {"vrix-abc123", false},   // a file under a scratch folder's name
        {"vrix-abc1234", true},   // one letter long
        {"vrix-abc_12", true},    // a letter mkdtemp never picks
        {"vrix-converter", true}, // a folder of ours that is no scratch folder
    };
    for (const auto& other : others) {
        const fs::path path = dir / other.name;
        if (other.folder)
            fs::create_directory(path, dir.path()); // a new folder, closed to nobody
        else
            writeFile(path, "dati");
        EXPECT_FALSE(isOwnStagingPath(path)) << other.name;
    }
    // A scratch folder open to others is not one mkdtemp made.
    fs::create_directory(dir / "vrix-Ab12Cd");
    fs::permissions(dir / "vrix-Ab12Cd", fs::perms::owner_all | fs::perms::group_read);
    EXPECT_FALSE(isOwnStagingPath(dir / "vrix-Ab12Cd"));
    fs::create_symlink(dir / "Foto.jpg", dir / ".Foto.jpg.abcdefghij.clean.tmp");
    EXPECT_FALSE(isOwnStagingPath(dir / ".Foto.jpg.abcdefghij.clean.tmp"));
    EXPECT_FALSE(isOwnStagingPath(dir / ".Manca.jpg.abcdefghij.tmp"));
}

TEST(StagingNames, WhatIsStagedIsListedWhileInUseAndNoLonger) {
    TempDir dir;
    ASSERT_TRUE(listedStagingForTesting().empty());
    std::vector<fs::path> listedDuring;
    writeFileAtomically(dir / "Uscita.pdf", [&](const fs::path& partial) {
        listedDuring = listedStagingForTesting();
        writeFile(partial, "pdf");
        return true;
    });
    ASSERT_EQ(listedDuring.size(), 1u);
    EXPECT_EQ(listedDuring.front().parent_path(), dir.path());
    EXPECT_TRUE(listedStagingForTesting().empty());

    fs::path scratchPath;
    {
        const ScratchFolder scratch;
        scratchPath = scratch.path();
        EXPECT_EQ(listedStagingForTesting(), std::vector<fs::path>{scratchPath});
    }
    EXPECT_FALSE(fs::exists(scratchPath));
    EXPECT_TRUE(listedStagingForTesting().empty());
}

TEST(StagingNames, NothingIsStagedOnceTheProgramIsQuitting) {
    TempDir dir;
    requestStop();
    EXPECT_THROW(writeFileAtomically(dir / "Uscita.pdf", "pdf"), WorkStopped);
    EXPECT_THROW(ScratchFolder(), WorkStopped);
    clearStopForTesting();
    EXPECT_EQ(entriesIn(dir.path()), 0u);
    EXPECT_TRUE(listedStagingForTesting().empty());
}

} // namespace
} // namespace vrix
