#pragma once
// The files and folders running work has made and not yet published or removed: hidden staging
// files beside outputs, scratch folders. Work deaf to the quit is abandoned when the process ends
// without the destructors that would remove what it made; everything still listed here is
// removed right before the process ends, forced or not. While a record is kept, the list is also
// written to the user's state folder, so the next start removes what a crash or a kill left.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace vrix {

// Keeps one path on the list for as long as it lives. Listed before the path is created (so a
// forced end removes whatever the creation got to) and dropped once the path is published
// (renamed to its name) or removed. Dropping never removes anything.
class StagingEntry {
public:
    StagingEntry() = default;
    // Throws WorkStopped once the program is quitting: nothing new is made then.
    explicit StagingEntry(const std::filesystem::path& path);
    ~StagingEntry();
    StagingEntry(StagingEntry&& other) noexcept;
    StagingEntry& operator=(StagingEntry&& other) noexcept;
    StagingEntry(const StagingEntry&) = delete;
    StagingEntry& operator=(const StagingEntry&) = delete;

    // Drops the path from the list now (published or removed).
    void drop() noexcept;

private:
    std::uint64_t id_ = 0;
};

// Removes every listed path (a folder with all it holds) and empties the list, then the record.
// Called right before the process ends.
void removeListedStaging() noexcept;

// From now on the list is also recorded in a file of this process in `stateFolder` (made when
// missing), held locked while the process lives. Nothing is recorded when it cannot be made.
void recordStagingIn(const std::filesystem::path& stateFolder);

// The clean-up after runs that ended without their own (a crash, a kill): every record in
// `stateFolder` that no living process holds is read, each path in it that still exists, belongs
// to this user and that `isOwnStaging` accepts is removed, and the record goes. Anything else in
// a record is left alone.
void removeStagingOfEndedRuns(
    const std::filesystem::path& stateFolder,
    const std::function<bool(const std::filesystem::path&)>& isOwnStaging);

// Tests: the paths listed now, in the order they were listed.
std::vector<std::filesystem::path> listedStagingForTesting();

} // namespace vrix
