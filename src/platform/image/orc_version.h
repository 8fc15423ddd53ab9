#pragma once
// libvips compiles the inner loops of its resizes at run time with liborc. Releases of liborc
// before 0.4.34 free compiled code without holding the lock their compiler takes, and libvips
// frees a resize's loop whenever it is done with it, while other threads compile theirs: with
// several resizes at once the heap is corrupted and the process crashes.

#include <string_view>

namespace vrix {

// True when liborc of this version ("0.4.33") frees compiled code safely while other threads
// compile; false for older releases and for a version that cannot be read.
bool orcFreesCodeSafely(std::string_view version);

// The version of the liborc this process runs with.
std::string_view installedOrcVersion();

} // namespace vrix
