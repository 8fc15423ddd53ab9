#pragma once
// Where the outputs of a source go, and the exact location of each output. Several conversions
// of a batch run at once, so output locations are handed out from one process-wide set of
// claimed paths under one lock: no two conversions of a batch get the same location, and no
// conversion ever gets the location of its own source.

#include "engine/conversion_error.h"
#include "model/options.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace vrix {

// The location without trailing separators ("/" stays "/"): a source or folder typed as
// "Lettera.rtfd/" is named and placed like "Lettera.rtfd" (its last component is its name,
// its parent its folder).
std::filesystem::path withoutTrailingSeparators(const std::filesystem::path& location);

// True when a file can be created at the location: for an existing folder the folder itself
// is checked, otherwise (missing, or a plain file) its parent folder, which must exist.
bool isWritable(const std::filesystem::path& location);

// "<name>.<extension>" in the folder, or just "<name>" when there is no extension.
std::filesystem::path withExtension(const std::filesystem::path& folder, const std::string& name,
                                    std::string_view extension);

// The folder the outputs of this source go to, created when missing. Throws ConversionError
// noAccess, noDestination or cannotWrite.
std::filesystem::path outputFolder(const std::filesystem::path& source,
                                   const OutputOptions& options);

// The skip policy's error for an output name that is taken: "Esiste già “<name>”".
ConversionError nameTaken(const std::filesystem::path& location);

class PathReservations {
public:
    static PathReservations& shared();

    // The location to write "<baseName>.<extension>" in folder, following the conflict
    // policy; numbered names are "<baseName> 2.<extension>", "<baseName> 3.<extension>", ...
    // Never returns the source itself, nor (by file identity) another name of the source's
    // file. Throws ConversionError::skipped under the skip policy when the name is taken.
    std::filesystem::path reserve(const std::filesystem::path& folder, const std::string& baseName,
                                  std::string_view extension, const std::filesystem::path& source,
                                  ConflictPolicy policy);

    // True when the candidate names the source, something exists at its path, or its path was
    // handed out in this batch.
    bool isOccupied(const std::filesystem::path& candidate, const std::filesystem::path& source);

    // Forgets every claimed path and where numbering stands: a new batch is starting.
    void clear();

    PathReservations(const PathReservations&) = delete;
    PathReservations& operator=(const PathReservations&) = delete;

private:
    PathReservations() = default;
    bool occupiedLocked(const std::filesystem::path& candidate,
                        const std::filesystem::path& source) const;

    std::mutex lock_;
    std::set<std::string> claimed_;
    // Per folder, base name and extension, the first number not yet found taken in this batch:
    // many sources of one name number on from there instead of trying 2, 3, ... each time.
    // Numbers below it were claimed or on disk when tried; each candidate is still checked.
    std::map<std::string, long long, std::less<>> nextNumber_;
};

} // namespace vrix
