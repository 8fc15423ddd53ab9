/*
 * Gathers every regular file under tests/fuzz/corpus/<target> and tests/fuzz/regressions/<target>
 * in the source tree, then feeds each file's whole contents to the entry point as a string_view. A
 * failed check inside the entry aborts through fuzzFailure, so the test fails on the same input
 * that libFuzzer kept.
 */
#pragma once
// Replays a fuzz target's committed seeds and past findings through its entry point in the
// normal test build, so a fixed crash stays fixed.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace vrix::fuzz {

inline std::vector<std::filesystem::path> replayInputs(const std::string& target) {
    const std::filesystem::path root = std::filesystem::path(VRIX_SOURCE_DIR) / "tests" / "fuzz";
    std::vector<std::filesystem::path> inputs;
    // A target may have only one of the two folders; a missing one is skipped.
    for (const char* folder : {"corpus", "regressions"}) {
        const std::filesystem::path dir = root / folder / target;
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    }
    // Directory iteration order is unspecified, so sorting fixes the replay order; corpus files
    // come before regressions.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

template <typename Entry> void replay(const std::string& target, Entry entry) {
    const std::vector<std::filesystem::path> inputs = replayInputs(target);
    // An empty list stops here, so a wrong target name cannot pass without replaying anything.
    ASSERT_FALSE(inputs.empty()) << "no seeds for " << target;
    for (const std::filesystem::path& input : inputs) {
        SCOPED_TRACE(input.string());
        // The buffer is sized from the file first, so an empty file becomes an empty input and is
        // still replayed.
        std::string data(std::filesystem::file_size(input), '\0');
        std::FILE* file = std::fopen(input.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const std::size_t read = std::fread(data.data(), 1, data.size(), file);
        std::fclose(file);
        // A short read fails the test rather than replaying a truncated input.
        ASSERT_EQ(read, data.size());
        entry(std::string_view(data));
    }
}

} // namespace vrix::fuzz
