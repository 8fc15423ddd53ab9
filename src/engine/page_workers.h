#pragma once
// The few threads of the process that make pages for lighter PDFs, whichever conversion asks.
// Each page in the making holds a bitmap, its encoder's threads and the allocator's pools of the
// thread drawing it, so the number of these threads, not the number of conversions running side
// by side, bounds that memory.
//
// Work is given as lanes: run(work) calls work(lane) once for every lane, 0 to size() - 1, lane k
// always on worker k, and returns when all are done. Callers split their pages by lane, so a page
// is made by the same thread every time it is made. Conversions that call run at the same time
// have their lanes served one after the other by each worker, in the order they asked.
//
// The workers start on first use and wait for work for the rest of the process. Each keeps pixel
// memory for the pages it draws while it has work, and returns it to the system when it has none.

#include "platform/pdf/page_renderer.h"

#include <functional>

namespace vrix {

class PageWorkers {
public:
    static PageWorkers& shared();

    int size() const { return size_; }

    // work must not throw. It is called on the workers' threads (on the caller's only for a lane
    // whose worker could not be started).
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
