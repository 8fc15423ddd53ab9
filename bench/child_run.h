#pragma once
// Runs one measured piece of work in a child process, so its peak memory is its own: the wall
// time, the child's peak resident size, whether the work reported success and the signal
// that ended it, if one did.
#include <chrono>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vrix::bench {

struct Run {
    double seconds = 0;
    long peakKB = 0;
    bool ok = false;
    int signal = 0; // the signal that ended the child, 0 when it exited
};

template <typename Body> Run measure(Body body) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(body() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

} // namespace vrix::bench
