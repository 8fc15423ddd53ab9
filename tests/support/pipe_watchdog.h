#pragma once
// Named pipes standing where a user's files should be, and a watchdog for work that must refuse
// them. Work that opens such a pipe for reading waits for a writer for ever; when the work has
// not ended within a generous limit, the watchdog opens the pipes' writing ends and closes them
// again, so a reader stuck on one reads an empty file and the work can end: the test then fails
// instead of hanging (work that still does not end, reading a device without end, aborts the
// test program).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vrix::testing {

inline bool makePipe(const std::filesystem::path& location) {
    return ::mkfifo(location.c_str(), 0600) == 0;
}

// Opens the pipes' writing ends and closes them again: a reader waiting on one goes on and
// reads an empty file.
inline void releasePipes(const std::vector<std::filesystem::path>& pipes) {
    for (const auto& pipe : pipes) {
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
}

// Runs the work on a thread of its own. True when it ended within the limit without waiting on
// the pipes; exceptions it throws pass to the caller.
inline bool endsWithoutWaitingOn(const std::vector<std::filesystem::path>& pipes,
                                 const std::function<void()>& work,
                                 std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::exception_ptr error;
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread runner([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.set_value();
    });
    const bool inTime = ended.wait_for(limit) == std::future_status::ready;
    for (int round = 0; ended.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++round) {
        releasePipes(pipes);
        if (round == 100) {
            // Not waiting on a pipe but reading without end (a device): nothing lets it go.
            std::fputs("the work did not end even with its pipes let go\n", stderr);
            std::abort();
        }
    }
    runner.join();
    if (error)
        std::rethrow_exception(error);
    return inTime;
}

} // namespace vrix::testing
