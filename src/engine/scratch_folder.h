#pragma once
// A private temporary folder for intermediate files, removed with everything in it when the
// object goes away.

#include <filesystem>
#include <string>
#include <string_view>

namespace vrix {

class ScratchFolder {
public:
    ScratchFolder(); // throws ConversionError::cannotWrite when no folder can be made
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes bytes to a file of this folder; throws ConversionError::cannotWrite.
    std::filesystem::path writeFile(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace vrix
