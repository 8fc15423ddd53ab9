#pragma once
// The application: the one model, the three windows opened by id, the single running
// instance that receives files from later launches, and the entry point.

namespace vrix {

// Sets up the application object, the shared model and the windows, then runs the event loop.
// A launch while another instance runs hands its files to that one and returns 0 at once.
int runApplication(int argc, char* argv[]);

} // namespace vrix
