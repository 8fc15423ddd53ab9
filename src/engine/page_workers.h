#pragma once
// The few threads of the process that make PDF pages (lighter PDFs, page images), whichever
// conversion asks. Each page in the making holds a bitmap, its encoder's threads and the
// allocator's pools of the thread drawing it, so these threads and the threads of the conversions
// running side by side (each draws pages too, one at a time), not the length of the documents,
// bound that memory and the pages drawn at once.
//
// Work is shared a piece (a page) at a time. A conversion offers its work; a free worker makes one
// piece of the next offered work in turn that has one to take, so documents converting at once
// all move forward and a short one never queues behind a long one. A conversion's own thread
// makes the pieces no worker has started rather than wait for one to be free, and a conversion
// that ends withdraws its offer, leaving nothing of it queued.
//
// The workers start on first use. Each keeps pixel memory for the pages it draws while work is
// offered, and returns it to the system when none is.

#include "platform/pdf/page_renderer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vrix {

class PageWorkers {
public:
    // The program's workers: one for each core, up to a few.
    static PageWorkers& shared();

    // Workers of one's own (tests). No offer may outlive them.
    explicit PageWorkers(int size);
    ~PageWorkers();
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    int size() const { return size_; }

    // What a conversion offers.
    class Work {
    public:
        // On a worker, with that worker's pixel memory: makes one piece and returns true, or
        // returns false at once when none can be taken now; the work is then passed over until
        // its offer's more() is called. Several workers may call it at once. Must not throw.
        virtual bool makeOne(pdf::PagePixels& pixels) = 0;

    protected:
        ~Work() = default;
    };

    // Work offered to the workers, served in turn with every other offer until withdrawn.
    class Offer {
    public:
        Offer(PageWorkers& workers, Work& work);
        ~Offer(); // withdraws
        Offer(const Offer&) = delete;
        Offer& operator=(const Offer&) = delete;

        // A piece may be there to take again.
        void more();

        // No piece is started from now on; returns once the pieces being made are done.
        void withdraw();

        struct Entry;

    private:
        PageWorkers& workers_;
        std::unique_ptr<Entry> entry_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int size_;
};

// Things of one document that only one thread may use at a time (poppler draws one page of a
// document at a time), lent to whichever thread makes a page and kept for the next: at most one
// for each thread making pages of the document at once.
template <class Tool> class Lender {
public:
    // open makes a new one when none is idle; it returns nothing when it cannot.
    explicit Lender(std::function<std::unique_ptr<Tool>()> open) : open_(std::move(open)) {}

    class Loan {
    public:
        Loan(Lender* lender, std::unique_ptr<Tool> tool)
            : lender_(lender), tool_(std::move(tool)) {}
        Loan(Loan&&) noexcept = default;
        Loan& operator=(Loan&&) = delete;
        ~Loan() {
            if (tool_) {
                lender_->giveBack(std::move(tool_));
            }
        }
        explicit operator bool() const { return tool_ != nullptr; }
        Tool& operator*() const { return *tool_; }

    private:
        Lender* lender_;
        std::unique_ptr<Tool> tool_;
    };

    // An idle one, or a new one; empty when none opens.
    Loan borrow() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto tool = std::move(idle_.back());
                idle_.pop_back();
                return Loan(this, std::move(tool));
            }
        }
        std::unique_ptr<Tool> tool;
        try {
            tool = open_();
        } catch (...) {
        }
        return Loan(this, std::move(tool));
    }

    // One already open, to be lent like the others.
    void giveBack(std::unique_ptr<Tool> tool) {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(tool));
    }

    // Closes the idle ones.
    void clear() {
        std::lock_guard lock(mutex_);
        idle_.clear();
    }

private:
    std::function<std::unique_ptr<Tool>()> open_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Tool>> idle_;
};

// Makes positions 0 to count - 1 side by side: the workers, in turn with other offers, and the
// calling thread take them in order, one at a time, each with a tool borrowed from `tools` and
// the pixel memory of its thread (`ownPixels` on the calling thread). make(position, tool,
// pixels) returns false when no later position is to be taken (one another thread took
// meanwhile still comes to it); it must not throw on a worker. A worker that gets no tool leaves
// the rest to the calling thread. Returns once every position taken is made; false when the
// calling thread got no tool either while positions were left.
template <class Tool, class Make>
bool makeSideBySide(PageWorkers& workers, Lender<Tool>& tools, int count,
                    pdf::PagePixels& ownPixels, Make make) {
    class Pass final : public PageWorkers::Work {
    public:
        Pass(Lender<Tool>& tools, int count, Make& make)
            : tools_(tools), count_(count), make_(make) {}

        bool makeOne(pdf::PagePixels& pixels) override {
            if (!open() || workersLeft_) {
                return false;
            }
            auto tool = tools_.borrow();
            if (!tool) {
                workersLeft_ = true; // this document does not open here: the rest is the caller's
                return false;
            }
            return makeNext(*tool, pixels);
        }

        // The calling thread's share; false when it gets no tool while positions are left.
        bool makeHere(pdf::PagePixels& pixels) {
            while (open()) {
                auto tool = tools_.borrow();
                if (!tool) {
                    return false;
                }
                while (makeNext(*tool, pixels)) {
                }
            }
            return true;
        }

    private:
        bool open() const { return !over_ && next_ < count_; }

        // A position taken is always handed to make, even once the pass is over: an earlier
        // one still being made may end it, and a later one is make's to pass over.
        bool makeNext(Tool& tool, pdf::PagePixels& pixels) {
            if (over_) {
                return false;
            }
            const int position = next_++;
            if (position >= count_) {
                return false;
            }
            if (!make_(position, tool, pixels)) {
                over_ = true;
            }
            return true;
        }

        Lender<Tool>& tools_;
        const int count_;
        Make& make_;
        std::atomic<int> next_{0};
        std::atomic<bool> over_{false};
        std::atomic<bool> workersLeft_{false};
    };

    Pass pass(tools, count, make);
    PageWorkers::Offer offer(workers, pass);
    const bool made = pass.makeHere(ownPixels);
    offer.withdraw();
    return made;
}

} // namespace vrix
