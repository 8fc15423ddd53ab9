/*
 * Keeps the quit signal as one process-wide atomic flag, read and set with relaxed order because
 * it guards no other data. throwIfStopped first consults an optional test condition, published
 * through an atomic pointer with release and acquire so a worker thread sees the function fully
 * built, and throws once the flag is up.
 */
#include "platform/lifetime/stop_signal.h"

#include <atomic>
#include <memory>

namespace vrix {

namespace {
std::atomic<bool> stopped{false};
// A test's condition; replaced or dropped only while no work runs.
std::unique_ptr<std::function<bool()>> stopCondition;
std::atomic<const std::function<bool()>*> activeStopCondition{nullptr};
} // namespace

void requestStop() noexcept {
    stopped.store(true, std::memory_order_relaxed);
}

bool stopRequested() noexcept {
    return stopped.load(std::memory_order_relaxed);
}

void throwIfStopped() {
    if (const auto* when = activeStopCondition.load(std::memory_order_acquire); when && (*when)())
        requestStop();
    if (stopRequested())
        throw WorkStopped{};
}

void clearStopForTesting() noexcept {
    stopped.store(false, std::memory_order_relaxed);
    activeStopCondition.store(nullptr, std::memory_order_release);
    // The pointer is cleared before the function it names is freed.
    stopCondition.reset();
}

void requestStopWhenForTesting(std::function<bool()> when) {
    stopCondition = std::make_unique<std::function<bool()>>(std::move(when));
    activeStopCondition.store(stopCondition.get(), std::memory_order_release);
}

} // namespace vrix
