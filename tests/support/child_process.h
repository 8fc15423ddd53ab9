#pragma once
// Running a piece of work in a forked child process, so that what it changes in its process
// (resource limits, a seccomp filter, the environment) never reaches the test process, and
// reading back the text it reports through a pipe.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace vrix::testing {

struct ChildReport {
    std::string text;   // what the work returned, as far as it arrived
    bool ended = false; // whether a child ran and exited with status 0 after reporting it all
    int status = 0;     // the child's wait status, or -1 when no child could be started
};

// Runs `work` in a child process and returns what it returned. The child ends right after
// reporting, without running the test process's exit handlers.
inline ChildReport runInChild(const std::function<std::string()>& work) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {"no pipe", false, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const std::string text = work();
        std::string_view left = text;
        while (!left.empty()) {
            const ssize_t written = ::write(report[1], left.data(), left.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                std::_Exit(1);
            left.remove_prefix(static_cast<std::size_t>(written));
        }
        std::_Exit(0);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return {"no child", false, -1};
    }
    ChildReport result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        result.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    result.ended = WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
    return result;
}

} // namespace vrix::testing
