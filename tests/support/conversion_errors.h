#pragma once
// What a conversion that should fail failed with.

#include "engine/conversion_error.h"

#include <functional>
#include <gtest/gtest.h>

namespace vrix::testing {

// The kind of ConversionError that `work` throws; a test failure when it throws none.
inline ConversionError::Kind errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const ConversionError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no ConversionError";
    return ConversionError::Kind::incompatible;
}

} // namespace vrix::testing
