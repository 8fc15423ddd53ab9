#pragma once
// The few threads of the process that make PDF pages (lighter PDFs, page images), whichever
// conversion asks. Each page in the making holds a bitmap, its encoder's threads and the
// allocator's pools of the thread drawing it, so the number of these threads, not the number of
// conversions running side by side, bounds that memory and the pages drawn at once.
//
// Work is given as lanes: work(lane) is called once for every lane, 0 to size() - 1, lane k always
// on worker k. Callers either split their pages by lane, so a page is made by the same thread
// every time it is made, or let the lanes take pages from a shared counter. Conversions that ask
// at the same time have their lanes served one after the other by each worker, in the order they
// asked; work waiting on another conversion's lanes would therefore never end, and must not.
//
// The workers start on first use and wait for work for the rest of the process. Each keeps pixel
// memory for the pages it draws while it has work, and returns it to the system when it has none.

#include "platform/pdf/page_renderer.h"

#include <functional>
#include <memory>
#include <vector>

namespace vrix {

class PageWorkers {
public:
    static PageWorkers& shared();

    int size() const { return size_; }

    // Lanes handed to the workers by start. Waits for them when it goes.
    class Started {
    public:
        Started(Started&&) noexcept;
        Started& operator=(Started&&) = delete;
        Started(const Started&) = delete;
        Started& operator=(const Started&) = delete;
        ~Started();

        // The lanes whose worker could not be started: their work is not called.
        const std::vector<int>& unserved() const { return unserved_; }

        // Returns once the work of every served lane has returned.
        void wait();

        struct Batch; // the work and its lanes not yet finished

    private:
        friend class PageWorkers;
        Started(PageWorkers& workers, std::unique_ptr<Batch> batch, std::vector<int> unserved);
        PageWorkers* workers_;
        std::unique_ptr<Batch> batch_;
        std::vector<int> unserved_;
    };

    // work must not throw. It is called on the workers' threads; start returns at once.
    Started start(std::function<void(int lane)> work);

    // start, then the lanes whose worker could not be started on the caller's thread, then wait.
    void run(const std::function<void(int lane)>& work);

    // The pixel memory of the lane's worker, for the pages that lane draws: only inside work.
    pdf::PagePixels& pixels(int lane);

    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

private:
    explicit PageWorkers(int size);
    struct Impl;
    Impl* impl_;
    int size_;
};

} // namespace vrix
