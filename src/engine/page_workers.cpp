#include "engine/page_workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vrix {

namespace {

// Six pages at once: measured on long documents, each page in the making costs some 10 MB (its
// bitmap, the JPEG encoder's threads, the drawing thread's allocator pools), and six keep one
// lighter PDF well below 150 MB while using most of an eight-core machine.
constexpr int mostWorkers = 6;

} // namespace

struct PageWorkers::Started::Batch {
    std::function<void(int)> work;
    int remaining = 0; // lanes not finished, guarded by the workers' mutex
    std::condition_variable finished;
};

using Batch = PageWorkers::Started::Batch;

struct PageWorkers::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::deque<Batch*>> queues; // per worker, oldest first
    std::vector<char> started;              // per worker
    std::vector<pdf::PagePixels> pixels;    // per worker, used by that worker only

    void serve(int lane);
};

PageWorkers::PageWorkers(int size) : impl_(new Impl), size_(size) {
    impl_->queues.resize(static_cast<std::size_t>(size));
    impl_->started.assign(static_cast<std::size_t>(size), 0);
    impl_->pixels.resize(static_cast<std::size_t>(size));
}

pdf::PagePixels& PageWorkers::pixels(int lane) {
    return impl_->pixels[static_cast<std::size_t>(lane)];
}

PageWorkers& PageWorkers::shared() {
    // Never destroyed: the workers wait for work until the process ends.
    static PageWorkers* workers = new PageWorkers(static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(mostWorkers))));
    return *workers;
}

void PageWorkers::Impl::serve(int lane) {
    const auto index = static_cast<std::size_t>(lane);
    for (;;) {
        Batch* next = nullptr;
        {
            std::unique_lock wait(mutex);
            wake.wait(wait, [&] { return !queues[index].empty(); });
            next = queues[index].front();
            queues[index].pop_front();
        }
        try {
            next->work(lane);
        } catch (...) {
            // work must not throw; should it, the other lanes still finish.
        }
        bool idle = false;
        {
            std::lock_guard done(mutex);
            if (--next->remaining == 0) {
                next->finished.notify_all();
            }
            idle = queues[index].empty();
        }
        if (idle) {
            pixels[index] = {};
        }
    }
}

PageWorkers::Started PageWorkers::start(std::function<void(int lane)> work) {
    Impl& impl = *impl_;
    auto batch = std::make_unique<Batch>();
    batch->work = std::move(work);
    std::vector<int> unserved;
    {
        std::lock_guard lock(impl.mutex);
        for (int lane = 0; lane < size_; ++lane) {
            auto& started = impl.started[static_cast<std::size_t>(lane)];
            if (!started) {
                try {
                    std::thread([&impl, lane] { impl.serve(lane); }).detach();
                    started = 1;
                } catch (const std::system_error&) {
                    unserved.push_back(lane); // tried again at the next call
                    continue;
                }
            }
            impl.queues[static_cast<std::size_t>(lane)].push_back(batch.get());
            ++batch->remaining;
        }
    }
    impl.wake.notify_all();
    return Started(*this, std::move(batch), std::move(unserved));
}

void PageWorkers::run(const std::function<void(int lane)>& work) {
    Started started = start(work);
    // A lane whose worker could not be started runs here rather than not at all.
    for (const int lane : started.unserved()) {
        work(lane);
    }
    started.wait();
}

PageWorkers::Started::Started(PageWorkers& workers, std::unique_ptr<Batch> batch,
                              std::vector<int> unserved)
    : workers_(&workers), batch_(std::move(batch)), unserved_(std::move(unserved)) {}

PageWorkers::Started::Started(Started&& other) noexcept
    : workers_(other.workers_), batch_(std::move(other.batch_)),
      unserved_(std::move(other.unserved_)) {}

PageWorkers::Started::~Started() {
    wait();
}

void PageWorkers::Started::wait() {
    if (!batch_) {
        return;
    }
    std::unique_lock lock(workers_->impl_->mutex);
    batch_->finished.wait(lock, [&] { return batch_->remaining == 0; });
}

} // namespace vrix
