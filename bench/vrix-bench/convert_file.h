#pragma once
// One source through the engine into its outputs, as the batch will run it. Only image sources
// are routed so far; every other kind reports that it is not handled here yet.

#include "model/conversion_settings.h"

#include <filesystem>
#include <vector>

namespace vrix::bench {

// The output files written. Throws ConversionError.
std::vector<std::filesystem::path> convertFile(const std::filesystem::path& source,
                                               const ConversionSettings& settings);

} // namespace vrix::bench
