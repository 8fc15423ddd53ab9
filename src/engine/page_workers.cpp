#include "engine/page_workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <system_error>

namespace vrix {

namespace {

// Six pages at once: measured on long documents, each page in the making costs some 10 MB (its
// bitmap, the JPEG encoder's threads, the drawing thread's allocator pools), and six keep one
// lighter PDF well below 150 MB while using most of an eight-core machine.
constexpr int mostWorkers = 6;

} // namespace

struct PageWorkers::Offer::Entry {
    Work* work = nullptr;
    std::uint64_t serial = 0; // the order offers were made in
    bool offered = true;      // in the ring
    bool ready = true;        // may have a piece to take
    std::uint64_t signals = 0;
    int running = 0; // workers inside work->makeOne
};

using Entry = PageWorkers::Offer::Entry;

struct PageWorkers::Impl {
    std::mutex mutex;
    std::condition_variable wake;        // an offer came or has more, one went, or the workers stop
    std::condition_variable left;        // a worker came out of a makeOne
    std::vector<Entry*> ring;            // open offers, oldest first
    std::uint64_t offers = 0;            // serials given
    std::uint64_t lastServed = 0;        // serial of the offer a worker took a piece of last
    std::vector<std::thread> threads;    // per worker; not joinable when it could not start
    std::vector<pdf::PagePixels> pixels; // per worker, used by that worker only
    bool stopping = false;

    void serve(std::size_t worker);
    void startMissing();
    // The ready offer after the one served last, in the order they were made, round the ring.
    Entry* nextReady();
};

PageWorkers::PageWorkers(int size) : impl_(std::make_unique<Impl>()), size_(size) {
    impl_->threads.resize(static_cast<std::size_t>(size));
    impl_->pixels.resize(static_cast<std::size_t>(size));
}

PageWorkers::~PageWorkers() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    for (auto& thread : impl_->threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

PageWorkers& PageWorkers::shared() {
    // Never destroyed: the workers wait for work until the process ends.
    static PageWorkers* workers = new PageWorkers(static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(mostWorkers))));
    return *workers;
}

Entry* PageWorkers::Impl::nextReady() {
    Entry* first = nullptr;
    for (Entry* entry : ring) {
        if (!entry->ready) {
            continue;
        }
        if (entry->serial > lastServed) {
            first = entry;
            break;
        }
        if (!first) {
            first = entry;
        }
    }
    if (first) {
        lastServed = first->serial;
    }
    return first;
}

void PageWorkers::Impl::serve(std::size_t worker) {
    bool holding = false; // pixel memory kept from pages drawn
    std::unique_lock lock(mutex);
    while (!stopping) {
        Entry* entry = nextReady();
        if (!entry) {
            if (holding && ring.empty()) {
                lock.unlock();
                pixels[worker] = {};
                holding = false;
                lock.lock();
                continue;
            }
            wake.wait(lock);
            continue;
        }
        ++entry->running;
        const std::uint64_t seen = entry->signals;
        lock.unlock();
        bool made = false;
        try {
            made = entry->work->makeOne(pixels[worker]);
        } catch (...) {
            // makeOne must not throw; should it, the work is passed over like one with nothing.
        }
        holding = true;
        lock.lock();
        // Nothing to take, and no more() since it was asked: pass it over until there is.
        if (!made && entry->signals == seen) {
            entry->ready = false;
        }
        if (--entry->running == 0 && !entry->offered) {
            left.notify_all();
        }
    }
}

void PageWorkers::Impl::startMissing() {
    for (std::size_t worker = 0; worker < threads.size(); ++worker) {
        if (threads[worker].joinable()) {
            continue;
        }
        try {
            threads[worker] = std::thread([this, worker] { serve(worker); });
        } catch (const std::system_error&) {
            // Tried again at the next offer; meanwhile the conversions' own threads make pages.
        }
    }
}

PageWorkers::Offer::Offer(PageWorkers& workers, Work& work)
    : workers_(workers), entry_(std::make_unique<Entry>()) {
    Impl& impl = *workers_.impl_;
    entry_->work = &work;
    {
        std::lock_guard lock(impl.mutex);
        impl.startMissing();
        entry_->serial = ++impl.offers;
        impl.ring.push_back(entry_.get());
    }
    impl.wake.notify_all();
}

PageWorkers::Offer::~Offer() {
    withdraw();
}

void PageWorkers::Offer::more() {
    Impl& impl = *workers_.impl_;
    {
        std::lock_guard lock(impl.mutex);
        if (!entry_->offered) {
            return;
        }
        ++entry_->signals;
        entry_->ready = true;
    }
    impl.wake.notify_all();
}

void PageWorkers::Offer::withdraw() {
    Impl& impl = *workers_.impl_;
    std::unique_lock lock(impl.mutex);
    if (entry_->offered) {
        entry_->offered = false;
        std::erase(impl.ring, entry_.get());
        if (impl.ring.empty()) {
            impl.wake.notify_all(); // the workers' pixel memory can go
        }
    }
    impl.left.wait(lock, [&] { return entry_->running == 0; });
}

} // namespace vrix
