#include "engine/output_paths.h"

#include "engine/conversion_error.h"

#include <unistd.h>

namespace vrix {

namespace fs = std::filesystem;

namespace {

// The last component of a location, also when it is written with a trailing separator.
std::string lastComponent(const fs::path& location) {
    fs::path name = location.filename();
    if (name.empty())
        name = location.parent_path().filename();
    return name.string();
}

// An absolute path with "." and ".." resolved lexically and no trailing separator; symbolic
// links are left as they are.
std::string standardized(const fs::path& location) {
    std::error_code error;
    fs::path absolute = fs::absolute(location, error);
    if (error)
        absolute = location;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// True when the candidate is the source, by path or by identity: a second name of the same
// file (hard link, symlinked folder, a name differing in case on a case-insensitive volume)
// counts as the source too, so no policy can ever replace it.
bool namesSource(const fs::path& candidate, const fs::path& source) {
    if (standardized(candidate) == standardized(source))
        return true;
    std::error_code error;
    return fs::exists(candidate, error) && fs::equivalent(candidate, source, error);
}

// Something at the path, a dangling symbolic link included.
bool somethingAt(const fs::path& location) {
    std::error_code error;
    const auto status = fs::symlink_status(location, error);
    return !error && status.type() != fs::file_type::not_found;
}

// Leading and trailing white space and line breaks, Unicode ones included.
std::string trimmed(const std::string& text) {
    static const std::string_view spaces[] = {
        " ",      "\t",     "\n",     "\r",     "\v",     "\f",     "\u0085", "\u00A0", "\u1680",
        "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
        "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    std::string_view view = text;
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view space : spaces) {
            if (view.starts_with(space)) {
                view.remove_prefix(space.size());
                changed = true;
            }
            if (view.ends_with(space)) {
                view.remove_suffix(space.size());
                changed = true;
            }
        }
    }
    return std::string(view);
}

} // namespace

fs::path withExtension(const fs::path& folder, const std::string& name,
                       std::string_view extension) {
    if (extension.empty())
        return folder / name;
    return folder / (name + "." + std::string(extension));
}

fs::path withoutTrailingSeparators(const fs::path& location) {
    std::string text = location.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isWritable(const fs::path& given) {
    // "Uscita/" is the folder Uscita: for a missing one its parent decides.
    const fs::path location = withoutTrailingSeparators(given);
    std::error_code error;
    fs::path checked = fs::is_directory(location, error) ? location : location.parent_path();
    if (checked.empty())
        checked = ".";
    if (!fs::is_directory(checked, error))
        return false;
    return ::access(checked.c_str(), W_OK) == 0;
}

fs::path outputFolder(const fs::path& source, const OutputOptions& options) {
    fs::path sourceFolder = withoutTrailingSeparators(source).parent_path();
    if (sourceFolder.empty())
        sourceFolder = ".";

    fs::path candidate;
    switch (options.destination) {
    case DestinationMode::sameFolder:
        if (!isWritable(sourceFolder))
            throw ConversionError::noAccess(lastComponent(sourceFolder));
        return sourceFolder;
    case DestinationMode::subfolder: {
        std::string name = trimmed(options.subfolderName);
        if (name.empty())
            name = "Zaduravoti";
        candidate = sourceFolder / name;
        break;
    }
    case DestinationMode::custom:
        if (!options.customFolderPath || options.customFolderPath->empty())
            throw ConversionError::noDestination();
        candidate = fs::path(*options.customFolderPath);
        break;
    }
    // A folder typed with a trailing "/" is the same folder.
    candidate = withoutTrailingSeparators(candidate);

    if (!isWritable(candidate))
        throw ConversionError::noAccess(lastComponent(candidate));
    std::error_code error;
    fs::create_directories(candidate, error);
    if (error || !fs::is_directory(candidate, error))
        throw ConversionError::cannotWrite();
    return candidate;
}

ConversionError nameTaken(const fs::path& location) {
    return ConversionError::skipped("Esiste già \u201C" + lastComponent(location) + "\u201D");
}

PathReservations& PathReservations::shared() {
    static PathReservations instance;
    return instance;
}

bool PathReservations::occupiedLocked(const fs::path& candidate, const fs::path& source) const {
    return namesSource(candidate, source) || somethingAt(candidate) ||
           claimed_.contains(candidate.string());
}

bool PathReservations::isOccupied(const fs::path& candidate, const fs::path& source) {
    std::lock_guard guard(lock_);
    return occupiedLocked(candidate, source);
}

fs::path PathReservations::reserve(const fs::path& folder, const std::string& baseName,
                                   std::string_view extension, const fs::path& source,
                                   ConflictPolicy policy) {
    std::lock_guard guard(lock_);
    const fs::path candidate = withExtension(folder, baseName, extension);

    if (!namesSource(candidate, source)) {
        switch (policy) {
        case ConflictPolicy::rename:
            break;
        case ConflictPolicy::overwrite:
            if (!claimed_.contains(candidate.string())) {
                claimed_.insert(candidate.string());
                return candidate;
            }
            break;
        case ConflictPolicy::skip:
            if (occupiedLocked(candidate, source))
                throw nameTaken(candidate);
            break;
        }
    }

    if (!occupiedLocked(candidate, source)) {
        claimed_.insert(candidate.string());
        return candidate;
    }
    // The plain name is taken: number on from where this name's numbering stands.
    std::string key = folder.string();
    key.append(1, '\0').append(baseName).append(1, '\0').append(extension);
    long long& next = nextNumber_.try_emplace(std::move(key), 2).first->second;
    for (long long n = next;; ++n) {
        const fs::path tried = withExtension(folder, baseName + " " + std::to_string(n), extension);
        if (!occupiedLocked(tried, source)) {
            next = n + 1;
            claimed_.insert(tried.string());
            return tried;
        }
    }
}

void PathReservations::clear() {
    std::lock_guard guard(lock_);
    claimed_.clear();
    nextNumber_.clear();
}

} // namespace vrix
