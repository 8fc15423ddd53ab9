#pragma once
// The application: the one model, the three windows opened by id, the single running
// instance that receives files from later launches, and the entry point.

namespace vrix {

struct LaunchRequest;

// Sets up the application object, then runs the program (runProgram) with the launch's
// request. A launch while another instance runs hands its files to that one and returns 0 at
// once.
int runApplication(int argc, char* argv[]);

// The program, in an application object that exists: claims the single instance (or hands the
// request to the running one and returns 0), makes the model and the windows and runs the
// event loop. When the loop ends (the last window closed, "Esci", the agreement declined) it
// quits at once: the single-instance name is given up first, then every piece of work still
// running is stopped, leaving nothing partial on disk. Returns the loop's status; when some
// work has not ended within a short grace (it cannot hear the stop), the settings are written
// and the process ends there with that status, without returning.
int runProgram(const LaunchRequest& request);

// For a test that runs the program inside its own process: the grace the quit gives running
// work, and what is called (the settings already written) just before the quit ends a process
// whose work outlived it. The test's handler fails it; otherwise the process would end there
// with the loop's status, as if the test had passed.
using AbandonedWorkHandler = void (*)(int status);
void setQuitGraceForTesting(int milliseconds, AbandonedWorkHandler handler);

} // namespace vrix
