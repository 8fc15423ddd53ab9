/*
 * Wraps libzip over an in-memory buffer. The constructor opens it read-only, and read gathers what
 * readChunks streams. readChunks caps each part at a limit derived from its compressed size.
 */
#include "platform/documents/zip_archive.h"

#include "platform/documents/document_error.h"

#include <algorithm>
#include <zip.h>

namespace vrix {

void ZipArchive::Closer::operator()(zip* archive) const {
    // zip_discard closes the archive without writing anything back.
    zip_discard(archive);
}

ZipArchive::ZipArchive(std::string_view bytes) {
    if (bytes.empty()) {
        throw DocumentError("zip: empty data"); // libzip would open it as a new, empty archive
    }
    zip_error_t error;
    zip_error_init(&error);
    // Flag 0: the source does not free the bytes, so the caller keeps them alive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw DocumentError("zip: cannot open buffer");
    }
    zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (opened == nullptr) {
        // The failed open did not take over the source, so it is freed here.
        zip_source_free(source);
        throw DocumentError("zip: not a readable package");
    }
    archive_.reset(opened);
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::contains(const std::string& name) const {
    return zip_name_locate(archive_.get(), name.c_str(), 0) >= 0;
}

std::optional<std::string> ZipArchive::read(const std::string& name) const {
    std::string data;
    if (!readChunks(name, [&data](std::string_view chunk) { data.append(chunk); })) {
        return std::nullopt;
    }
    return data;
}

bool ZipArchive::readChunks(const std::string& name,
                            const std::function<void(std::string_view)>& sink) const {
    const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
    if (index < 0) {
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
        throw DocumentError("zip: cannot inspect " + name);
    }
    // The header's sizes are not trusted: the caps apply to what actually inflates.
    const std::uint64_t limit =
        std::min(maxPartBytes, std::max(minBombBytes, stat.comp_size * maxRatio));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0), zip_fclose);
    if (!file) {
        throw DocumentError("zip: cannot open " + name);
    }
    std::uint64_t total = 0;
    // The same 256 KiB buffer is reused on every read, so sink's view is valid only during its
    // call.
    std::string buffer(256 * 1024, '\0');
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            throw DocumentError("zip: corrupt part " + name);
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        // Checked before sink runs, so no bytes past the limit reach it. For example, a 10 KiB
        // compressed part may inflate to 10,240,000 bytes, and a 100-byte part gets the 1 MiB
        // floor instead of 100,000. 256 MiB caps every part.
        if (total > limit) {
            throw DocumentError("zip: part too large " + name);
        }
        sink(std::string_view(buffer.data(), static_cast<size_t>(got)));
    }
    return true;
}

} // namespace vrix
