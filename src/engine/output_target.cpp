/*
 * Reserves an output name through the shared PathReservations and later moves a finished staged
 * file onto it. The constructor records whether the reservation is exactly the requested name
 * under the overwrite policy; only then may publish replace an existing file. Otherwise publish
 * renames without replacing and, on a collision, moves to the next number or ends skipped. A test
 * hook runs before each rename attempt.
 */
#include "engine/output_target.h"

#include "engine/conversion_error.h"
#include "engine/output_paths.h"
#include "platform/files/no_replace_rename.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

namespace vrix {

namespace fs = std::filesystem;

namespace {

std::mutex hookLock;
std::function<void(const fs::path&)> hook;
// Lets runHook return without taking the lock when no hook is set.
std::atomic<bool> hooked{false};

void runHook(const fs::path& location) {
    if (!hooked.load(std::memory_order_acquire))
        return;
    // Copied under the lock and called outside it, so a hook that calls beforePublishingForTesting
    // does not deadlock on the non-recursive mutex.
    std::function<void(const fs::path&)> copy;
    {
        std::lock_guard guard(hookLock);
        copy = hook;
    }
    if (copy)
        copy(location);
}

} // namespace

OutputTarget::OutputTarget(fs::path folder, std::string baseName, std::string_view extension,
                           fs::path source, ConflictPolicy policy)
    : folder_(std::move(folder)), baseName_(std::move(baseName)), extension_(extension),
      source_(std::move(source)), policy_(policy) {
    location_ =
        PathReservations::shared().reserve(folder_, baseName_, extension_, source_, policy_);
    // Overwriting is what the user chose for the name asked for; a numbered name was free.
    replaces_ = policy_ == ConflictPolicy::overwrite &&
                location_ == withExtension(folder_, baseName_, extension_);
}

void OutputTarget::takeNextNumber() {
    // Numbering passes over every name claimed or on disk, this one included.
    location_ = PathReservations::shared().reserve(folder_, baseName_, extension_, source_,
                                                   ConflictPolicy::rename);
    replaces_ = false;
}

const fs::path& OutputTarget::publish(const fs::path& staged) {
    for (;;) {
        runHook(location_);
        if (replaces_) {
            if (std::rename(staged.c_str(), location_.c_str()) != 0)
                throw ConversionError::cannotWrite();
            return location_;
        }
        if (renameWithoutReplacing(staged, location_))
            return location_;
        // EEXIST or ENOTEMPTY means the name was taken meanwhile; each pass reserves a fresh
        // number, so the loop ends in success or an error.
        if (errno != EEXIST && errno != ENOTEMPTY)
            throw ConversionError::cannotWrite();
        if (policy_ == ConflictPolicy::skip)
            throw nameTaken(location_);
        takeNextNumber();
    }
}

void beforePublishingForTesting(std::function<void(const fs::path&)> function) {
    std::lock_guard guard(hookLock);
    hooked.store(static_cast<bool>(function), std::memory_order_release);
    hook = std::move(function);
}

} // namespace vrix
