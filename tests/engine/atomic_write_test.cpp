/*
 * Tests writeFileAtomically and siblingTemporaryPath. A target is replaced whole, whether from a
 * byte string or by a callback that writes the partial path and returns true. A failed write
 * throws ConversionError and leaves no file behind. Each test counts directory entries to show
 * that no temporary survives. Names up to the file system's limit must work, and temporaries are
 * hidden siblings within that limit that differ from call to call.
 */
#include "engine/atomic_write.h"
#include "engine/conversion_error.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vrix;

namespace {

// Reads the whole file in binary mode; a missing file gives an empty string.
std::string readAll(const fs::path& location) {
    std::ifstream in(location, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(AtomicWriteTest, ReplacesWholeAndLeavesNoTemporaryFiles) {
    // A random suffix keeps concurrent runs from sharing one folder.
    const fs::path root =
        fs::temp_directory_path() / ("vrix-atomic-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    const fs::path target = root / "uscita.jpg";
    // The old content differs from the new, so any leftover bytes would fail the comparison below.
    std::ofstream(target) << "vecchio contenuto molto più lungo";

    const std::string bytes(100000, 'z');
    writeFileAtomically(target, bytes);
    EXPECT_EQ(readAll(target), bytes);
    // A single entry, the target, shows that no temporary remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);

    // A folder in the way: the write fails and nothing is left behind.
    fs::create_directory(root / "cartella.jpg");
    // A non-empty folder at the target path cannot be replaced by a file.
    fs::create_directory(root / "cartella.jpg" / "dentro");
    EXPECT_THROW(writeFileAtomically(root / "cartella.jpg", "dati"), ConversionError);
    // A missing parent folder fails as well.
    EXPECT_THROW(writeFileAtomically(root / "manca" / "uscita.jpg", "dati"), ConversionError);
    // Two entries remain, the original file and the folder, so neither failure left a temporary
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
    fs::remove_all(root);
}

// The longest name the file system takes in the folder.
std::size_t nameLimit(const fs::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when there is no limit or it cannot tell, and 255 is used in that case.
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

TEST(AtomicWriteTest, EveryNameTheFileSystemTakesWorks) {
    const fs::path root =
        fs::temp_directory_path() / ("vrix-atomic-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);
    const std::size_t limit = nameLimit(root);
    std::vector<std::string> names;
    // Lengths run from 20 below the limit up to the limit itself, each counting the .pdf ending.
    for (std::size_t length : {limit - 20, limit - 16, limit - 15, limit - 1, limit})
        names.push_back(std::string(length - 4, 'a') + ".pdf");
    // Two-byte letters up to the limit: a cut name must not split one.
    std::string accented;
    // Adds è while the name plus .pdf still fits. With a limit of 255 this gives 125 letters, or
    // 250 bytes, so the name is 254 bytes and the "a" variant is exactly 255.
    while (accented.size() + 2 + 4 <= limit)
        accented += "\u00e8";
    names.push_back(accented + ".pdf");
    names.push_back(accented + "a.pdf");
    for (const std::string& name : names) {
        writeFileAtomically(root / name, "dati");
        EXPECT_EQ(readAll(root / name), "dati") << name.size();
        // The callback form writes the partial path itself, and its result must replace the
        // earlier content.
        writeFileAtomically(root / name, [](const fs::path& partial) {
            std::ofstream(partial, std::ios::binary) << "nuovi dati";
            return true;
        });
        EXPECT_EQ(readAll(root / name), "nuovi dati") << name.size();
    }
    // Only the outputs are left.
    EXPECT_EQ(static_cast<std::size_t>(
                  std::distance(fs::directory_iterator(root), fs::directory_iterator())),
              names.size());
    fs::remove_all(root);
}

TEST(AtomicWriteTest, SiblingTemporariesAreHiddenFitAndDiffer) {
    const fs::path folder = fs::temp_directory_path();
    const std::size_t limit = nameLimit(folder);
    const fs::path shortTarget = folder / "uscita.jpg";
    const fs::path temporary = siblingTemporaryPath(shortTarget, ".tmp");
    EXPECT_EQ(temporary.parent_path(), folder);
    EXPECT_TRUE(temporary.filename().string().starts_with(".uscita.jpg."));
    EXPECT_TRUE(temporary.filename().string().ends_with(".tmp"));
    // The name is exactly at the limit, so a dot plus the name plus a suffix cannot fit. The
    // temporary must shorten the name while keeping its start and the whole suffix.
    const fs::path longTarget = folder / (std::string(limit - 4, 'b') + ".jpg");
    const fs::path first = siblingTemporaryPath(longTarget, ".copy.tmp");
    const fs::path second = siblingTemporaryPath(longTarget, ".copy.tmp");
    EXPECT_LE(first.filename().string().size(), limit);
    EXPECT_TRUE(first.filename().string().starts_with(".bbb"));
    EXPECT_TRUE(first.filename().string().ends_with(".copy.tmp"));
    // Two calls for one target give different paths, so two writers never share a temporary.
    EXPECT_NE(first, second);
}

} // namespace
