#pragma once
// Read-only access to a zip package held in memory (DOCX, ODT), with guards against zip bombs:
// a part is read as a stream and abandoned once it grows past the caps, whatever its header
// claims.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace vrix {

class ZipArchive {
public:
    // No part may inflate past this many bytes.
    static constexpr std::uint64_t maxPartBytes = 256ull * 1024 * 1024;
    // Nor past this many times its compressed size, once it is larger than minBombBytes
    // (deflate tops out near 1030:1, so only crafted data gets that far).
    static constexpr std::uint64_t maxRatio = 1000;
    static constexpr std::uint64_t minBombBytes = 1024 * 1024;

    // Opens the package; the bytes must outlive the archive. Throws DocumentError when the data
    // is not a readable zip file.
    explicit ZipArchive(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const std::string& name) const;

    // The inflated part; nothing when the package has no such part. Throws DocumentError when
    // the part is corrupt, encrypted or passes the caps.
    std::optional<std::string> read(const std::string& name) const;

    // The same, handed over piece by piece as it inflates, so a large part never needs to be
    // held whole. False when the package has no such part; throws like read.
    bool readChunks(const std::string& name,
                    const std::function<void(std::string_view)>& sink) const;

private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, Closer> archive_;
};

} // namespace vrix
