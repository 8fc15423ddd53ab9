#pragma once
// Video and audio sources to MP4, MOV, animated GIF, M4A, WAV and AIFF.

#include "model/conversion_settings.h"
#include "model/file_kind.h"
#include "model/output_format.h"

#include <filesystem>
#include <vector>

namespace vrix {

// Converts one video or audio source under settings.media, naming and placing the output like
// every converter (source name + suffix, the format's extension, the output folder, a reserved
// unique location). The output appears whole or not at all. Throws ConversionError:
// mediaUnreadable when the source cannot be opened or decoded, media with the reason for any
// other failure, cannotWrite when the output cannot be written, and the errors of the output
// folder and the reservation.
std::vector<std::filesystem::path> convertMedia(const std::filesystem::path& source, FileKind kind,
                                                OutputFormat format,
                                                const ConversionSettings& settings);

} // namespace vrix
