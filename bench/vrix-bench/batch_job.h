#pragma once
// One source through the engine the way a batch runs it: its plan under the chosen
// destination or format, then the conversion or the clean copy.

#include "model/destination.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vrix::bench {

// The plan of one file: the destination's plan (checked once more against the compatibility
// rule) or, without a destination, the chosen format or the rule's reason.
ItemPlan planFor(const std::filesystem::path& source, FileKind kind,
                 const ConversionSettings& settings, std::optional<Destination> destination);

// The output files written. Throws ConversionError (an unavailable plan as incompatible).
std::vector<std::filesystem::path> runJob(const std::filesystem::path& source, FileKind kind,
                                          const ItemPlan& plan, const ConversionSettings& settings);

} // namespace vrix::bench
