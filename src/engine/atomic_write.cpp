#include "engine/atomic_write.h"

#include "engine/conversion_error.h"
#include "engine/output_target.h"
#include "platform/lifetime/staging_registry.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace vrix {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view tagDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t tagLength = 10;

std::string randomTag() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string tag;
    for (std::size_t i = 0; i < tagLength; ++i)
        tag += tagDigits[generator() % tagDigits.size()];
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

// The longest name the folder's file system takes (255 bytes when it cannot say).
std::size_t nameLimit(const fs::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// At most `length` bytes of the name, never ending inside a UTF-8 sequence.
std::string cutName(const std::string& name, std::size_t length) {
    if (name.size() <= length)
        return name;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

// A hidden, exclusively created file beside the target, so the rename stays within one file
// system, listed as staging until it is renamed or removed. Returns the open descriptor, or -1.
int createSiblingTemporary(const fs::path& target, fs::path& temporary, StagingEntry& listed) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = siblingTemporaryPath(target, ".tmp");
        listed = StagingEntry(temporary);
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

// Gives the temporary file its name (`publish` throws when it cannot), or removes it.
template <typename Publish>
void commitOrDiscard(bool ok, const fs::path& temporary, const Publish& publish) {
    if (ok) {
        try {
            publish(temporary);
            return;
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
    }
    ::unlink(temporary.c_str());
    throw ConversionError::cannotWrite();
}

template <typename Publish>
void writeBytes(const fs::path& near, std::string_view bytes, const Publish& publish) {
    StagingEntry listed;
    fs::path temporary;
    const int descriptor = createSiblingTemporary(near, temporary, listed);
    if (descriptor < 0)
        throw ConversionError::cannotWrite();
    bool ok = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    ok = (::close(descriptor) == 0) && ok;
    commitOrDiscard(ok, temporary, publish);
}

template <typename Publish>
void writeThrough(const fs::path& near, const std::function<bool(const fs::path&)>& writer,
                  const Publish& publish) {
    StagingEntry listed;
    fs::path temporary;
    const int descriptor = createSiblingTemporary(near, temporary, listed);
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
    commitOrDiscard(ok, temporary, publish);
}

// Renames over whatever is at the target: for names the caller owns.
auto renamingTo(const fs::path& target) {
    return [&target](const fs::path& temporary) {
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            throw ConversionError::cannotWrite();
    };
}

auto publishingTo(OutputTarget& target) {
    return [&target](const fs::path& temporary) { target.publish(temporary); };
}

} // namespace

fs::path siblingTemporaryPath(const fs::path& target, std::string_view suffix) {
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string tag = randomTag();
    const std::size_t added = 1 + 1 + tag.size() + suffix.size(); // the dots, tag and suffix
    const std::size_t limit = nameLimit(folder);
    const std::string kept = cutName(target.filename().string(), limit > added ? limit - added : 0);
    std::string name = ".";
    name.append(kept).append(".").append(tag).append(suffix);
    return folder / name;
}

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    writeBytes(target, bytes, renamingTo(target));
}

void writeFileAtomically(const fs::path& target,
                         const std::function<bool(const fs::path&)>& writer) {
    writeThrough(target, writer, renamingTo(target));
}

fs::path writeFileAtomically(OutputTarget& target, std::string_view bytes) {
    writeBytes(target.location(), bytes, publishingTo(target));
    return target.location();
}

fs::path writeFileAtomically(OutputTarget& target,
                             const std::function<bool(const fs::path&)>& writer) {
    writeThrough(target.location(), writer, publishingTo(target));
    return target.location();
}

bool isSiblingTemporaryName(std::string_view name, std::string_view suffix) {
    // "." + the target's name (never empty) + "." + the tag + the suffix
    const std::size_t tail = 1 + tagLength + suffix.size();
    if (name.size() < 1 + 1 + tail || name.front() != '.' || !name.ends_with(suffix))
        return false;
    const std::string_view dotAndTag = name.substr(name.size() - tail, 1 + tagLength);
    return dotAndTag.front() == '.' &&
           dotAndTag.substr(1).find_first_not_of(tagDigits) == std::string_view::npos;
}

} // namespace vrix
