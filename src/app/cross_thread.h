#pragma once
// Hands work to another thread through Qt's queues: a task to a thread pool, or a call to the
// thread a QObject lives in, run by its event loop. Qt's queues order the hand-over, but their
// locks are futexes inside a Qt built without ThreadSanitizer, which therefore cannot see that
// what the sender wrote comes before what the work reads. In a ThreadSanitizer build the
// hand-over also passes through a lock of our own: the sender holds it while it hands the work
// over, the work takes it before it starts. Other builds hand over exactly as Qt does.
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VRIX_ANNOUNCE_HAND_OVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VRIX_ANNOUNCE_HAND_OVER 1
#endif
#endif

#ifdef VRIX_ANNOUNCE_HAND_OVER
#include <mutex>
#endif

namespace vrix {

#ifdef VRIX_ANNOUNCE_HAND_OVER
namespace handover {
inline std::mutex& lock() {
    static std::mutex handing;
    return handing;
}
// Waits for the sender to let go: all it wrote before is then visible.
inline void received() {
    const std::lock_guard seen(lock());
}
} // namespace handover
#endif

// Runs task on one of the pool's threads.
template <typename Task> void startIn(QThreadPool& pool, Task&& task) {
#ifdef VRIX_ANNOUNCE_HAND_OVER
    const std::lock_guard handing(handover::lock());
    pool.start([task = std::forward<Task>(task)]() mutable {
        handover::received();
        task();
    });
#else
    pool.start(std::forward<Task>(task));
#endif
}

// Runs call on context's thread, from its event loop; nothing when context is gone by then.
template <typename Call> void callOn(QObject* context, Call&& call) {
#ifdef VRIX_ANNOUNCE_HAND_OVER
    const std::lock_guard handing(handover::lock());
    QMetaObject::invokeMethod(
        context,
        [call = std::forward<Call>(call)]() mutable {
            handover::received();
            call();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(context, std::forward<Call>(call), Qt::QueuedConnection);
#endif
}

} // namespace vrix
