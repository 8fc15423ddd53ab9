#include "engine/scratch_folder.h"

#include "engine/conversion_error.h"

#include <cstdlib>
#include <fstream>

namespace vrix {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "vrix-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr)
        throw ConversionError::cannotWrite();
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path ScratchFolder::writeFile(const std::string& name, std::string_view bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw ConversionError::cannotWrite();
    return file;
}

} // namespace vrix
