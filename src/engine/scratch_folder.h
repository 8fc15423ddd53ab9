#pragma once
// A private temporary folder for intermediate files, removed with everything in it when the
// object goes away, and listed as staging while it exists.

#include "platform/lifetime/staging_registry.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vrix {

class ScratchFolder {
public:
    // Throws ConversionError::cannotWrite when no folder can be made, WorkStopped once the
    // program is quitting.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes bytes to a file of this folder; throws ConversionError::cannotWrite.
    std::filesystem::path writeFile(const std::string& name, std::string_view bytes) const;

    // True when the name is exactly one this class gives its folders.
    static bool isScratchFolderName(std::string_view name);

private:
    std::filesystem::path path_;
    StagingEntry listed_;
};

} // namespace vrix
