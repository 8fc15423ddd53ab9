#include "engine/page_workers.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vrix {
namespace {

// State shared with the workers. Waits give up after a minute, so that a fault shows as a
// failure rather than a hang; they never decide a pass.
class Shared {
public:
    template <class Change> void change(Change change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    template <class Condition> bool waitFor(Condition condition) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), condition);
    }
    template <class Read> auto read(Read read) {
        std::lock_guard lock(mutex_);
        return read();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// A work of `count` pieces that logs its name for each piece made; `available` pieces may be
// taken before more must be made available (and the offer told).
class LoggedWork final : public PageWorkers::Work {
public:
    LoggedWork(char name, int count, Shared& shared, std::string& log)
        : name_(name), count_(count), available_(count), shared_(shared), log_(log) {}

    bool makeOne(pdf::PagePixels&) override {
        int piece = 0;
        bool taken = false;
        shared_.change([&] {
            ++asked_;
            if (made_ < count_ && made_ < available_) {
                piece = made_++;
                taken = true;
            }
        });
        if (!taken) {
            return false;
        }
        if (beforePiece) {
            beforePiece(piece);
        }
        shared_.change([&] {
            log_ += name_;
            ++finished_;
        });
        return true;
    }

    void makeAvailable(int count) {
        shared_.change([&] { available_ = count; });
    }
    // Under the shared lock:
    int made() const { return made_; }
    int asked() const { return asked_; }
    bool done() const { return finished_ == count_; }

    std::function<void(int piece)> beforePiece;

private:
    const char name_;
    const int count_;
    int available_;
    int made_ = 0; // pieces taken
    int finished_ = 0;
    int asked_ = 0;
    Shared& shared_;
    std::string& log_;
};

TEST(PageWorkers, ConcurrentOffersAreServedInTurnAPieceAtATime) {
    PageWorkers workers(1);
    Shared shared;
    std::string log;
    LoggedWork first('a', 4, shared, log);
    LoggedWork second('b', 6, shared, log);
    bool secondOffered = false;
    // The first piece waits for the second offer, so both are open from the second piece on.
    first.beforePiece = [&](int piece) {
        if (piece == 0) {
            EXPECT_TRUE(shared.waitFor([&] { return secondOffered; }));
        }
    };
    PageWorkers::Offer a(workers, first);
    PageWorkers::Offer b(workers, second);
    shared.change([&] { secondOffered = true; });
    ASSERT_TRUE(shared.waitFor([&] { return first.done() && second.done(); }));
    EXPECT_EQ(shared.read([&] { return log; }), "ababababbb");
}

TEST(PageWorkers, AWithdrawnOfferWaitsForItsPiecesAndIsNeverServedAgainConcurrently) {
    PageWorkers workers(1);
    Shared shared;
    std::string log;
    LoggedWork endless('a', 100000, shared, log);
    int inProgress = 0;
    bool release = false;
    endless.beforePiece = [&](int piece) {
        shared.change([&] { ++inProgress; });
        if (piece == 0) {
            EXPECT_TRUE(shared.waitFor([&] { return release; }));
        }
        shared.change([&] { --inProgress; });
    };
    auto offer = std::make_unique<PageWorkers::Offer>(workers, endless);
    ASSERT_TRUE(shared.waitFor([&] { return inProgress > 0; }));
    int madeWhenWithdrawn = 0;
    std::thread withdrawing([&] {
        offer->withdraw();
        shared.change([&] {
            EXPECT_EQ(inProgress, 0); // not before the pieces being made are done
            madeWhenWithdrawn = static_cast<int>(log.size());
        });
    });
    shared.change([&] { release = true; });
    withdrawing.join();
    offer.reset();

    // The worker serves another offer to its end; the withdrawn one, pieces left and all, is not
    // served in turn with it.
    LoggedWork other('b', 5, shared, log);
    PageWorkers::Offer next(workers, other);
    ASSERT_TRUE(shared.waitFor([&] { return other.done(); }));
    EXPECT_EQ(shared.read([&] { return endless.made(); }), madeWhenWithdrawn);
    EXPECT_EQ(shared.read([&] { return log.substr(static_cast<std::size_t>(madeWhenWithdrawn)); }),
              "bbbbb");
}

TEST(PageWorkers, AnOfferWithNothingToTakeIsServedConcurrentlyAgainOnceItHasMore) {
    PageWorkers workers(2);
    Shared shared;
    std::string log;
    LoggedWork work('a', 3, shared, log);
    work.makeAvailable(0);
    PageWorkers::Offer offer(workers, work);
    ASSERT_TRUE(shared.waitFor([&] { return work.asked() > 0; }));
    work.makeAvailable(3);
    offer.more();
    ASSERT_TRUE(shared.waitFor([&] { return work.done(); }));
    EXPECT_EQ(shared.read([&] { return work.made(); }), 3);
}

struct Tool {};

TEST(PageWorkers, EveryPositionIsMadeOnceSideBySide) {
    struct Case {
        int workers;
        int count;
        bool workersOpen; // the tool opens on the workers too
        bool callerOpens; // the tool opens on the calling thread
        bool made;        // makeSideBySide's answer
    };
    const Case cases[] = {
        {0, 7, false, true, true},    // no worker: all on the calling thread
        {3, 200, true, true, true},   // shared with the workers
        {3, 50, false, true, true},   // the workers cannot open it: the calling thread makes all
        {3, 50, false, false, false}, // nobody can
        {3, 0, true, true, true},
    };
    for (const Case& test : cases) {
        PageWorkers workers(test.workers);
        const auto caller = std::this_thread::get_id();
        Lender<Tool> tools([&] {
            const bool here = std::this_thread::get_id() == caller;
            return (here ? test.callerOpens : test.workersOpen) ? std::make_unique<Tool>()
                                                                : nullptr;
        });
        std::mutex mutex;
        std::vector<int> times(static_cast<std::size_t>(test.count));
        int byCaller = 0;
        pdf::PagePixels pixels;
        const bool made = makeSideBySide(workers, tools, test.count, pixels,
                                         [&](int position, Tool&, pdf::PagePixels&) {
                                             std::lock_guard lock(mutex);
                                             ++times[static_cast<std::size_t>(position)];
                                             byCaller += std::this_thread::get_id() == caller;
                                             return true;
                                         });
        EXPECT_EQ(made, test.made) << test.workers << " " << test.count;
        for (int position = 0; position < test.count; ++position) {
            EXPECT_EQ(times[static_cast<std::size_t>(position)], test.made ? 1 : 0)
                << test.workers << " " << test.count << " " << position;
        }
        if (test.made && !test.workersOpen) {
            EXPECT_EQ(byCaller, test.count);
        }
    }
}

TEST(PageWorkers, NoPositionIsTakenAfterOneThatEndsThePassSideBySide) {
    PageWorkers none(0);
    Lender<Tool> tools([] { return std::make_unique<Tool>(); });
    std::vector<int> made;
    pdf::PagePixels pixels;
    EXPECT_TRUE(makeSideBySide(none, tools, 20, pixels, [&](int position, Tool&, pdf::PagePixels&) {
        made.push_back(position);
        return position < 5;
    }));
    EXPECT_EQ(made, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

} // namespace
} // namespace vrix
