#include "engine/atomic_write.h"
#include "engine/conversion_error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace vrix;

namespace {

std::string readAll(const fs::path& location) {
    std::ifstream in(location, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(AtomicWriteTest, ReplacesWholeAndLeavesNoTemporaryFiles) {
    const fs::path root =
        fs::temp_directory_path() / ("vrix-atomic-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    const fs::path target = root / "uscita.jpg";
    std::ofstream(target) << "vecchio contenuto molto più lungo";

    const std::string bytes(100000, 'z');
    writeFileAtomically(target, bytes);
    EXPECT_EQ(readAll(target), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);

    // A folder in the way: the write fails and nothing is left behind.
    fs::create_directory(root / "cartella.jpg");
    fs::create_directory(root / "cartella.jpg" / "dentro");
    EXPECT_THROW(writeFileAtomically(root / "cartella.jpg", "dati"), ConversionError);
    EXPECT_THROW(writeFileAtomically(root / "manca" / "uscita.jpg", "dati"), ConversionError);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
    fs::remove_all(root);
}

} // namespace
