#include "platform/lifetime/staging_registry.h"

#include "platform/lifetime/stop_signal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vrix {

namespace fs = std::filesystem;

namespace {

// Records are named so; a record being made carries a leading dot until it is locked.
constexpr std::string_view recordPrefix = "staging-";
// A record larger than this is not one of ours: the list holds a few paths per running job.
constexpr off_t largestRecord = off_t(1) << 20;

struct Registry {
    std::mutex mutex;
    std::map<std::uint64_t, fs::path> listed; // ids grow, so this is the listing order
    std::uint64_t lastId = 0;
    int record = -1; // this process's record, locked while it is open
    fs::path recordPath;

    // Rewrites the record with the list, each path followed by a NUL (a name may hold a newline).
    // The new content is written over the old and then cut to its length: a process killed
    // midway leaves paths that are either listed or already gone, which the next start checks.
    void writeRecord() {
        if (record < 0)
            return;
        std::string content;
        for (const auto& [id, path] : listed)
            content.append(path.native()).push_back('\0');
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t wrote = ::pwrite(record, content.data() + done, content.size() - done,
                                           static_cast<off_t>(done));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return; // the record is a help for the next start, never a reason to fail work
            done += static_cast<std::size_t>(wrote);
        }
        [[maybe_unused]] const int cut = ::ftruncate(record, static_cast<off_t>(content.size()));
    }

    void closeRecord() {
        if (record < 0)
            return;
        ::unlink(recordPath.c_str());
        ::close(record);
        record = -1;
        recordPath.clear();
    }
};

// Never destroyed: work abandoned at the quit may still drop its entries while the process ends.
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

// A new record in the folder, locked before it takes the name other starts look for, so that
// none of them takes it for the record of an ended run. -1 when it cannot be made.
int makeRecord(const fs::path& folder, fs::path& made) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string pending = (folder / ".").native();
        pending.append(recordPrefix).append("XXXXXX");
        const int descriptor = ::mkostemp(pending.data(), O_CLOEXEC);
        if (descriptor < 0)
            return -1;
        std::string name(recordPrefix);
        name.append(pending, pending.size() - 6);
        const fs::path named = folder / name;
        const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        const bool linked = locked && ::link(pending.c_str(), named.c_str()) == 0;
        const int linkError = errno;
        ::unlink(pending.c_str());
        if (linked) {
            made = named;
            return descriptor;
        }
        ::close(descriptor);
        if (!locked || linkError != EEXIST)
            return -1;
    }
    return -1;
}

// The paths of a record: the names between NULs.
std::vector<fs::path> readRecord(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > largestRecord)
        return {};
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t got = ::pread(descriptor, content.data() + done, content.size() - done,
                                    static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    content.resize(done);
    std::vector<fs::path> paths;
    std::size_t start = 0;
    for (std::size_t end; (end = content.find('\0', start)) != std::string::npos; start = end + 1)
        if (end > start)
            paths.emplace_back(content.substr(start, end - start));
    return paths; // a last path without its NUL was cut short by a kill: left out
}

// The clean-up of one record, unless a living process holds it.
void removeStagingOfRecord(const fs::path& record,
                           const std::function<bool(const fs::path&)>& isOwnStaging) {
    const int descriptor = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return;
    }
    for (const fs::path& path : readRecord(descriptor)) {
        struct stat info {};
        // Only what is still there, this user's, and exactly what this program names its
        // staging so: a record that was changed by hand removes nothing else.
        if (!path.is_absolute() || ::lstat(path.c_str(), &info) != 0 ||
            info.st_uid != ::geteuid() || S_ISLNK(info.st_mode) || !isOwnStaging(path))
            continue;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ::unlink(record.c_str());
    ::close(descriptor);
}

} // namespace

StagingEntry::StagingEntry(const fs::path& path) {
    if (stopRequested())
        throw WorkStopped{};
    Registry& list = registry();
    const std::lock_guard lock(list.mutex);
    id_ = ++list.lastId;
    list.listed.emplace(id_, path);
    list.writeRecord();
}

StagingEntry::~StagingEntry() {
    drop();
}

StagingEntry::StagingEntry(StagingEntry&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

StagingEntry& StagingEntry::operator=(StagingEntry&& other) noexcept {
    if (this != &other) {
        drop();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void StagingEntry::drop() noexcept {
    if (id_ == 0)
        return;
    Registry& list = registry();
    const std::lock_guard lock(list.mutex);
    if (list.listed.erase(std::exchange(id_, 0)) > 0)
        list.writeRecord();
}

void removeListedStaging() noexcept {
    Registry& list = registry();
    const std::lock_guard lock(list.mutex);
    for (const auto& [id, path] : list.listed) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    list.listed.clear();
    list.closeRecord();
}

void recordStagingIn(const fs::path& stateFolder) {
    std::error_code ignored;
    fs::create_directories(stateFolder, ignored);
    Registry& list = registry();
    const std::lock_guard lock(list.mutex);
    list.closeRecord();
    fs::path made;
    list.record = makeRecord(stateFolder, made);
    if (list.record >= 0) {
        list.recordPath = made;
        list.writeRecord();
    }
}

void removeStagingOfEndedRuns(const fs::path& stateFolder,
                              const std::function<bool(const fs::path&)>& isOwnStaging) {
    // This process's own record is never opened here: where the file system stands in for flock
    // with a lock of the whole process (NFS, SMB), the lock would be granted to this process
    // again, its live staging removed, and the close of that second descriptor would drop the
    // lock that keeps other starts away from the record.
    struct stat own {};
    bool recording = false;
    {
        Registry& list = registry();
        const std::lock_guard lock(list.mutex);
        recording = list.record >= 0 && ::fstat(list.record, &own) == 0;
    }
    std::error_code error;
    std::vector<fs::path> records;
    for (fs::directory_iterator entry(stateFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->path().filename().native().starts_with(recordPrefix))
            continue;
        struct stat info {};
        if (recording && ::lstat(entry->path().c_str(), &info) == 0 && info.st_dev == own.st_dev &&
            info.st_ino == own.st_ino)
            continue;
        records.push_back(entry->path());
    }
    for (const fs::path& record : records)
        removeStagingOfRecord(record, isOwnStaging);
}

std::vector<fs::path> listedStagingForTesting() {
    Registry& list = registry();
    const std::lock_guard lock(list.mutex);
    std::vector<fs::path> paths;
    for (const auto& [id, path] : list.listed)
        paths.push_back(path);
    return paths;
}

} // namespace vrix
