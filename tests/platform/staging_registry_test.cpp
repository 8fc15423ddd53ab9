// The list of what running work has staged: removed at the end, recorded for the next start,
// and what a record of an ended run lists removed only where it is still ours.
#include "platform/lifetime/staging_registry.h"
#include "platform/lifetime/stop_signal.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace vrix {
namespace {

namespace fs = std::filesystem;

class StagingRegistryTest : public ::testing::Test {
protected:
    ~StagingRegistryTest() override {
        removeListedStaging(); // also closes a record the test kept
        clearStopForTesting();
    }

    fs::path file(const std::string& name, const std::string& bytes = "dati") const {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
        return root_ / name;
    }
    fs::path folder(const std::string& name) const {
        fs::create_directories(root_ / name / "dentro");
        std::ofstream(root_ / name / "dentro" / "pagina.pdf") << "pagina";
        return root_ / name;
    }

    // The records in the state folder.
    std::vector<fs::path> records(const fs::path& state) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(state))
            found.push_back(entry.path());
        return found;
    }

    fixtures::TempDir root_;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST_F(StagingRegistryTest, WhatIsStillListedAtTheEndIsRemovedAndNothingElse) {
    const fs::path staged = file(".foto.jpg.abc.tmp");
    const fs::path scratch = folder("vrix-scratch");
    const fs::path published = file(".pagina.png.def.page");
    StagingEntry stagedEntry(staged);
    StagingEntry scratchEntry(scratch);
    {
        StagingEntry publishedEntry(published);
        // Published: the work drops the path once it is renamed (here it stays to be seen).
    }
    StagingEntry moved(std::move(scratchEntry)); // still listed once, by its new holder
    EXPECT_EQ(listedStagingForTesting(), (std::vector<fs::path>{staged, scratch}));

    removeListedStaging();
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_TRUE(fs::exists(published));
    EXPECT_TRUE(listedStagingForTesting().empty());
    // The holders of what was removed go later, as abandoned work would: nothing happens then.
}

TEST_F(StagingRegistryTest, NothingIsListedOnceTheProgramIsQuitting) {
    requestStop();
    EXPECT_THROW(StagingEntry(root_ / ".nuovo.tmp"), WorkStopped);
    EXPECT_TRUE(listedStagingForTesting().empty());
}

TEST_F(StagingRegistryTest, TheRecordFollowsTheListAndGoesAtTheEnd) {
    const fs::path state = root_ / "stato";
    recordStagingIn(state);
    ASSERT_EQ(records(state).size(), 1u);
    const fs::path record = records(state).front();
    EXPECT_TRUE(record.filename().string().starts_with("staging-"));
    EXPECT_EQ(readAll(record), "");

    // Any byte but NUL may be in a name, a newline too.
    const fs::path first = root_ / ".riga\nnuova.tmp";
    const fs::path second = root_ / ".seconda.tmp";
    StagingEntry firstEntry(first);
    {
        StagingEntry secondEntry(second);
        EXPECT_EQ(readAll(record), first.native() + '\0' + second.native() + '\0');
    }
    EXPECT_EQ(readAll(record), first.native() + '\0');

    removeListedStaging();
    EXPECT_TRUE(records(state).empty());
}

// A record left by a run that ended without its clean-up (written here as a killed run leaves
// it, unlocked): only what is still there, is ours by name, is not a link and whose path is
// whole goes; then the record. A record a living process holds is left alone.
TEST_F(StagingRegistryTest, TheRecordOfAnEndedRunRemovesOnlyWhatIsStillOurs) {
    const fs::path state = root_ / "stato";
    fs::create_directories(state);
    const fs::path ours = file("a.ours", std::string(1 << 16, 'x'));
    const fs::path ourFolder = folder("b.ours");
    const fs::path notOurs = file("foto.jpg");
    const fs::path target = file("bersaglio.jpg");
    const fs::path link = root_ / "c.ours";
    fs::create_symlink(target, link);
    const fs::path gone = root_ / "d.ours";
    const fs::path cutShort = file("e.ours"); // the last path, its NUL never written
    std::string listed;
    for (const fs::path& path : {ours, ourFolder, notOurs, link, gone})
        listed.append(path.native()).push_back('\0');
    listed.append(cutShort.native());
    std::ofstream(state / "staging-Ab12Cd", std::ios::binary) << listed;

    // The record of a living run: held, as the program holds its own.
    const fs::path live = file("g.ours");
    std::ofstream(state / "staging-Zz99Zz", std::ios::binary) << live.native() << '\0';
    const int held = ::open((state / "staging-Zz99Zz").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const auto isOurs = [](const fs::path& path) { return path.extension() == ".ours"; };
    removeStagingOfEndedRuns(state, isOurs);
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_FALSE(fs::exists(ourFolder));
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::exists(cutShort));
    EXPECT_FALSE(fs::exists(state / "staging-Ab12Cd"));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(state / "staging-Zz99Zz"));

    ::close(held);
    removeStagingOfEndedRuns(state, isOurs);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_TRUE(records(state).empty());
}

// The program's own record is held while it runs: another start's clean-up leaves it.
TEST_F(StagingRegistryTest, TheRunningProgramsRecordIsNotTakenForAnEndedOne) {
    const fs::path state = root_ / "stato";
    recordStagingIn(state);
    const fs::path staged = file("h.ours");
    StagingEntry entry(staged);
    removeStagingOfEndedRuns(state, [](const fs::path&) { return true; });
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_EQ(records(state).size(), 1u);
}

} // namespace
} // namespace vrix
