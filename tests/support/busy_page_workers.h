#pragma once
// Every worker of the program's page workers held by a piece of work of its own until this goes:
// what a conversion does meanwhile, it does without them.

#include "engine/page_workers.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vrix::fixtures {

class BusyPageWorkers final : public PageWorkers::Work {
public:
    BusyPageWorkers() : offer_(PageWorkers::shared(), *this) {
        std::unique_lock lock(mutex_);
        // A minute at most, so that a fault shows as a failure rather than a hang.
        allBusy_ = changed_.wait_for(lock, std::chrono::minutes(1),
                                     [&] { return held_ == PageWorkers::shared().size(); });
    }
    ~BusyPageWorkers() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        offer_.withdraw();
    }
    BusyPageWorkers(const BusyPageWorkers&) = delete;
    BusyPageWorkers& operator=(const BusyPageWorkers&) = delete;

    // Every worker was held when the constructor returned.
    bool allBusy() const { return allBusy_; }

    bool makeOne(pdf::PagePixels&) override {
        std::unique_lock lock(mutex_);
        if (released_ || held_ == PageWorkers::shared().size()) {
            return false;
        }
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
    bool allBusy_ = false;
    PageWorkers::Offer offer_; // last: withdrawn before the rest goes
};

} // namespace vrix::fixtures
