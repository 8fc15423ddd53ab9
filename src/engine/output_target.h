#pragma once
// One output's place: the name reserved for it in its folder, and the step that gives the
// finished file that name. Another program may create a file of that name while the output is
// being made; that file is never replaced unless the user chose to overwrite: under the
// numbered policy the output takes the next free number, under skip it ends skipped.

#include "model/options.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vrix {

class OutputTarget {
public:
    // Reserves "<baseName>.<extension>" in folder, or the name the policy gives instead, through
    // PathReservations::shared(). Throws ConversionError::skipped.
    OutputTarget(std::filesystem::path folder, std::string baseName, std::string_view extension,
                 std::filesystem::path source, ConflictPolicy policy);

    // The reserved name; once published, the name the output took.
    const std::filesystem::path& location() const { return location_; }

    // Leaves the reserved name for the next free numbered one.
    void takeNextNumber();

    // Renames the finished file `staged` (in the same folder) to the location and returns the
    // name it took. Only a name reserved to be overwritten is replaced; any other name taken
    // meanwhile is numbered past, or under skip ends as ConversionError::skipped. Other
    // failures throw cannotWrite. `staged` stays where it is when this throws.
    const std::filesystem::path& publish(const std::filesystem::path& staged);

private:
    std::filesystem::path folder_;
    std::string baseName_;
    std::string extension_;
    std::filesystem::path source_;
    ConflictPolicy policy_;
    std::filesystem::path location_;
    bool replaces_ = false; // reserved under the overwrite policy for what is there
};

// Tests: called with the location right before each publishing rename, so a test can create a
// file there as another program would while the output is made. An empty function removes it.
void beforePublishingForTesting(std::function<void(const std::filesystem::path&)> hook);

} // namespace vrix
