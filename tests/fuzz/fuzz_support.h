#pragma once
// Shared by the fuzz drivers and the tests that replay their corpora: how an entry point
// reports a broken invariant, and a scratch file for readers that take a path.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace vrix::fuzz {

// A fault the sanitizers cannot see (lost data, a wrong round trip): abort, so libFuzzer keeps
// the input and a replaying test fails.
[[noreturn]] inline void fuzzFailure(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// One scratch folder per process, removed at exit.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("vrix-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

// The bytes written to a scratch file with the given name (its extension picks the reader).
inline std::filesystem::path writeScratch(std::string_view data, const std::string& name) {
    std::filesystem::path path = scratchFolder() / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fuzzFailure("cannot create the scratch file");
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    if (std::fclose(file) != 0 || !written)
        fuzzFailure("cannot write the scratch file");
    return path;
}

} // namespace vrix::fuzz
