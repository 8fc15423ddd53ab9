/*
 * Makes a uniquely named folder under the system temporary directory with mkdtemp, lists it as a
 * staging entry while it exists, and removes it with its contents on destruction. writeFile puts
 * whole files into it. isScratchFolderName matches names of the shape this prefix and mkdtemp
 * produce.
 */
#include "engine/scratch_folder.h"

#include "engine/conversion_error.h"

#include <cstdlib>
#include <fstream>

namespace vrix {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view namePrefix = "vrix-";
// What mkdtemp puts in place of the six X.
constexpr std::string_view nameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
} // namespace

ScratchFolder::ScratchFolder() {
    std::error_code error;
    std::string pattern =
        (fs::temp_directory_path(error) / (std::string(namePrefix) + "XXXXXX")).string();
    // mkdtemp replaces the X in place in pattern's buffer, so on success pattern holds the created
    // folder's path.
    if (error || ::mkdtemp(pattern.data()) == nullptr)
        throw ConversionError::cannotWrite();
    path_ = pattern;
    try {
        listed_ = StagingEntry(path_);
    } catch (...) {
        fs::remove(path_, error); // the program is quitting
        throw;
    }
}

bool ScratchFolder::isScratchFolderName(std::string_view name) {
    // "vrix-" plus exactly six letters from nameLetters, eleven characters in all.
    return name.size() == namePrefix.size() + 6 && name.starts_with(namePrefix) &&
           name.substr(namePrefix.size()).find_first_not_of(nameLetters) == std::string_view::npos;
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
    // One check after close covers a failed open, write or flush.
    if (!out)
        throw ConversionError::cannotWrite();
    return file;
}

} // namespace vrix
