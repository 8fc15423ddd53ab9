#pragma once
// Waiting for a thread pool's running work with a deadline rather than a time span, so several
// pools can share one bound.
#include <QDeadlineTimer>
#include <QThreadPool>
#include <algorithm>
#include <climits>

namespace vrix {

// True when the pool has no work left (queued or running) before the deadline.
inline bool waitForPool(QThreadPool& pool, QDeadlineTimer deadline) {
    if (deadline.isForever())
        return pool.waitForDone();
    return pool.waitForDone(
        static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
}

} // namespace vrix
