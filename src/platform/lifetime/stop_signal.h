#pragma once
// The one signal that the program is quitting. It is raised once, on quit, and every long
// piece of work checks it between units (packets, pages, size-limit attempts, files of a
// folder walk or an import) and ends with WorkStopped. Nothing partial stays behind: every
// output goes through an atomic write, which removes its temporary file when unwound, and what
// work deaf to the stop staged is removed when the process ends (staging_registry.h).

#include <exception>
#include <functional>

namespace vrix {

class WorkStopped : public std::exception {
public:
    const char* what() const noexcept override { return "work stopped: the program is quitting"; }
};

// Raised on quit; never lowered again in the program's life.
void requestStop() noexcept;
bool stopRequested() noexcept;

// Throws WorkStopped once stop was requested: the check between two units of work.
void throwIfStopped();

// Tests share one process: a test that raises the signal lowers it again when it ends, and drops
// the condition below.
void clearStopForTesting() noexcept;

// Tests: the signal is raised at the first check at which `when` holds, so that a quit lands at a
// chosen point of the work whatever the timing. `when` may run on several threads at once.
void requestStopWhenForTesting(std::function<bool()> when);

} // namespace vrix
