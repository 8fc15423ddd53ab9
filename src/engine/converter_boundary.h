#pragma once
// The edge of a converter: what leaves it is a ConversionError, whose message the file list
// shows, or the quit's WorkStopped; never a library's or the system's own exception, whose text
// (English, with internal paths) would reach the list in its place.

#include "engine/conversion_error.h"
#include "platform/lifetime/stop_signal.h"

#include <exception>

namespace vrix {

// Runs `work`, a converter's whole job. Any other exception it ends with (an allocation that
// fails, a thread that cannot start, a file system call) becomes cannotWrite: the output could
// not be produced.
template <typename Work> decltype(auto) endingAsConversionError(Work&& work) {
    try {
        return work();
    } catch (const ConversionError&) {
        throw;
    } catch (const WorkStopped&) {
        throw;
    } catch (const std::exception&) {
        throw ConversionError::cannotWrite();
    }
}

} // namespace vrix
