#include "platform/lifetime/stop_signal.h"

#include <atomic>

namespace vrix {

namespace {
std::atomic<bool> stopped{false};
}

void requestStop() noexcept {
    stopped.store(true, std::memory_order_relaxed);
}

bool stopRequested() noexcept {
    return stopped.load(std::memory_order_relaxed);
}

void throwIfStopped() {
    if (stopRequested())
        throw WorkStopped{};
}

void clearStopForTesting() noexcept {
    stopped.store(false, std::memory_order_relaxed);
}

} // namespace vrix
