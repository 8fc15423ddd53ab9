/*
 * Checks how PathReservations hands out output paths and how outputFolder and isWritable choose
 * and test the destination folder. Each test works in a new random folder under the temp directory
 * and clears the shared registry first. The registry keeps every name reserve returns until clear
 * is called, and clear marks the start of a new batch. The reserve cases cover the three conflict
 * policies, numbering as "Base N.ext", keeping the source file out of reach however its path is
 * written, and concurrent callers. The outputFolder cases cover each destination mode, folder
 * creation, and the errors for a blank, missing, blocked or unreachable folder.
 */
#include "engine/conversion_error.h"
#include "engine/output_paths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace vrix;

namespace {

class OutputPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the folder name keeps test runs that overlap from sharing a root.
        root = fs::temp_directory_path() / ("vrix-paths-" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        // Claims outlive a test in the shared registry, so a name claimed by an earlier test would
        // otherwise push this test's results to numbered names.
        PathReservations::shared().clear();
    }
    void TearDown() override { fs::remove_all(root); }

    // The ofstream is a temporary, so the text is written and the file closed by the end of the
    // statement. The path is returned so a call can be used inline as a source.
    fs::path touch(const fs::path& location, const std::string& text = "x") {
        std::ofstream(location) << text;
        return location;
    }

    // Fixes the folder to root and the extension to jpg. source is the file being converted, and
    // reserve never returns that file.
    fs::path reserve(const std::string& base, ConflictPolicy policy, const fs::path& source) {
        return PathReservations::shared().reserve(root, base, "jpg", source, policy);
    }

    fs::path root;
};

TEST_F(OutputPathsTest, RenameNumbersPastExistingFiles) {
    const fs::path source = touch(root / "Foto.heic");
    // Nothing is on disk or claimed yet, so the plain name comes back.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto.jpg");
    // Without this clear, Foto.jpg would still be claimed, and the next answer would be numbered
    // even if no file existed.
    PathReservations::shared().clear();
    touch(root / "Foto.jpg");
    // Foto.jpg is now on disk, so numbering starts at 2. No name ever carries a 1.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto 2.jpg");
    touch(root / "Foto 2.jpg");
    PathReservations::shared().clear();
    // Foto.jpg and Foto 2.jpg are both on disk and the earlier claim is cleared, so 3 is the first
    // free number.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto 3.jpg");
}

TEST_F(OutputPathsTest, OverwriteTakesExistingFileButNotAClaimedOne) {
    touch(root / "Foto.jpg");
    // Under overwrite, an existing file on disk is handed to a new source.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::overwrite, touch(root / "Foto.heic")),
              root / "Foto.jpg");
    // Foto.jpg is now claimed in this batch. Overwrite replaces files on disk but never another
    // conversion's claim, so this source gets Foto 2.jpg.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::overwrite, touch(root / "Foto.png")),
              root / "Foto 2.jpg");
}

TEST_F(OutputPathsTest, SkipRefusesExistingOrClaimedNames) {
    const fs::path source = touch(root / "Foto.heic");
    touch(root / "Foto.jpg");
    // skip refuses a name taken on disk with a skipped error that names the file. FAIL is reached
    // only if nothing is thrown.
    try {
        reserve("Foto", ConflictPolicy::skip, source);
        FAIL() << "expected skipped";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error, ConversionError::skipped("Esiste già \u201CFoto.jpg\u201D"));
    }

    // Claimed by another conversion of the batch, not yet on disk.
    EXPECT_EQ(reserve("Altra", ConflictPolicy::skip, source), root / "Altra.jpg");
    // The line above claims Altra.jpg without creating it. A second source asking for the same
    // name under skip is refused even though no file exists yet.
    EXPECT_THROW(reserve("Altra", ConflictPolicy::skip, touch(root / "Altra.png")),
                 ConversionError);

    // A new batch forgets the claims.
    PathReservations::shared().clear();
    // After clear, the same request succeeds because Altra.jpg was never written.
    EXPECT_EQ(reserve("Altra", ConflictPolicy::skip, source), root / "Altra.jpg");
}

TEST_F(OutputPathsTest, TheSourceIsNeverHandedOutUnderAnyPolicy) {
    const fs::path source = touch(root / "Foto.jpg", "original");
    fs::create_directories(root / "real");
    const fs::path inner = touch(root / "real" / "Foto.jpg", "original");
    fs::create_directory_symlink(root / "real", root / "link");
    fs::create_hard_link(root / "Foto.jpg", root / "Copia.jpg");

    for (ConflictPolicy policy :
         {ConflictPolicy::rename, ConflictPolicy::overwrite, ConflictPolicy::skip}) {
        // Tags each failure with the policy's numeric value, since the same checks run once per
        // policy.
        SCOPED_TRACE(static_cast<int>(policy));
        // The source is Foto.jpg itself. Even overwrite must not return it, and skip answers with
        // a numbered name instead of refusing.
        PathReservations::shared().clear();
        // Same path, also written in a roundabout way.
        EXPECT_EQ(reserve("Foto", policy, source), root / "Foto 2.jpg");
        PathReservations::shared().clear();
        // root/real/../ with an empty last component names root. The answer keeps the folder
        // spelled as it was given, so the match with the source is made on the file, not on the
        // text of the path.
        EXPECT_EQ(PathReservations::shared().reserve(root / "real" / ".." / "", "Foto", "jpg",
                                                     source, policy),
                  root / "real" / ".." / "Foto 2.jpg");
        // The same file reached through a symlinked folder.
        PathReservations::shared().clear();
        EXPECT_EQ(PathReservations::shared().reserve(root / "link", "Foto", "jpg", inner, policy),
                  root / "link" / "Foto 2.jpg");
        PathReservations::shared().clear();
        EXPECT_EQ(PathReservations::shared().reserve(root / "real", "Foto", "jpg",
                                                     root / "link" / "Foto.jpg", policy),
                  root / "real" / "Foto 2.jpg");
        // A second hard link of the source.
        PathReservations::shared().clear();
        // Copia.jpg is a hard link to Foto.jpg, so it is the source under another name and is
        // numbered too.
        EXPECT_EQ(reserve("Copia", policy, source), root / "Copia 2.jpg");
    }
}

TEST_F(OutputPathsTest, ConcurrentReservationsNeverCollide) {
    const fs::path source = touch(root / "Foto.heic");
    std::vector<fs::path> results(16);
    std::vector<std::thread> threads;
    // Sixteen threads ask at once for the same base under rename. Each answer must be distinct,
    // and the checks below look at both ends of the sequence.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back(
            [&, i] { results[i] = reserve("Foto", ConflictPolicy::rename, source); });
    for (auto& thread : threads)
        thread.join();
    std::set<fs::path> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), results.size());
    EXPECT_TRUE(distinct.contains(root / "Foto.jpg"));
    EXPECT_TRUE(distinct.contains(root / "Foto 16.jpg"));
}

// Numbering goes on from where the name's numbering stands in the batch, but every candidate is
// still looked at: a file that appears on disk is passed over, and the names stay 2, 3, ...
TEST_F(OutputPathsTest, ManySourcesOfOneNameNumberOnWithoutGaps) {
    const fs::path source = touch(root / "Foto.heic");
    // Within one batch the same base numbers on, even without any file on disk.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto.jpg");
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto 2.jpg");
    touch(root / "Foto 3.jpg"); // another program's, meanwhile
    // Foto 3.jpg appeared on disk, so the next answer is 4. The overwrite request after it gets 5,
    // not Foto.jpg or Foto 3.jpg, because numbering resumes after the last claim.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto 4.jpg");
    // Other names, extensions and folders number on their own.
    EXPECT_EQ(reserve("Foto", ConflictPolicy::overwrite, source), root / "Foto 5.jpg");
    // The png extension keeps its own numbering, so it starts from the plain name again.
    EXPECT_EQ(
        PathReservations::shared().reserve(root, "Foto", "png", source, ConflictPolicy::rename),
        root / "Foto.png");
    EXPECT_EQ(
        PathReservations::shared().reserve(root, "Foto", "png", source, ConflictPolicy::rename),
        root / "Foto 2.png");
    // Foto 2.jpg is already claimed. The base "Foto 2" numbers separately, so its first free name
    // is "Foto 2 2.jpg".
    EXPECT_EQ(reserve("Foto 2", ConflictPolicy::rename, source), root / "Foto 2 2.jpg");
    fs::create_directories(root / "altra");
    // Another folder numbers on its own, so the plain name is free there.
    EXPECT_EQ(PathReservations::shared().reserve(root / "altra", "Foto", "jpg", source,
                                                 ConflictPolicy::rename),
              root / "altra" / "Foto.jpg");

    // A new batch numbers from the start again, past what is on disk only.
    PathReservations::shared().clear();
    // After clear only the disk counts. Foto.jpg exists, so the next answer is 2, and Foto 3.jpg,
    // still on disk, makes the one after that 4.
    touch(root / "Foto.jpg");
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto 2.jpg");
    EXPECT_EQ(reserve("Foto", ConflictPolicy::rename, source), root / "Foto 4.jpg");
}

TEST_F(OutputPathsTest, OutputFolderByDestination) {
    const fs::path source = touch(root / "Foto.heic");
    OutputOptions options;
    // Default options put the output in the source's own folder.
    EXPECT_EQ(outputFolder(source, options), root);

    options.destination = DestinationMode::subfolder;
    // A name made only of whitespace falls back to Zaduravoti, and that folder is created.
    options.subfolderName = " \t\n ";
    EXPECT_EQ(outputFolder(source, options), root / "Zaduravoti");
    EXPECT_TRUE(fs::is_directory(root / "Zaduravoti"));
    // Surrounding spaces are trimmed. Asking a second time for an existing folder is not an error.
    options.subfolderName = "  Uscita  ";
    EXPECT_EQ(outputFolder(source, options), root / "Uscita");
    EXPECT_EQ(outputFolder(source, options), root / "Uscita"); // existing folder is fine

    options.destination = DestinationMode::custom;
    options.customFolderPath = "";
    // The rethrowing try checks the exact error value, and EXPECT_THROW checks that something was
    // thrown at all.
    EXPECT_THROW(
        {
            try {
                outputFolder(source, options);
            } catch (const ConversionError& error) {
                EXPECT_EQ(error, ConversionError::noDestination());
                throw;
            }
        },
        ConversionError);
    // Having no custom path at all is refused too. The kind of error is not checked here.
    options.customFolderPath.reset();
    EXPECT_THROW(outputFolder(source, options), ConversionError);

    // Only the last folder is created. When the parent is missing, the error is noAccess and names
    // the folder, not the whole path.
    options.customFolderPath = (root / "nuova" / "cartella").string();
    try {
        outputFolder(source, options);
        FAIL() << "parent is missing";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error, ConversionError::noAccess("cartella"));
    }

    // The parent of nuova exists, so nuova is created and returned.
    options.customFolderPath = (root / "nuova").string();
    EXPECT_EQ(outputFolder(source, options), root / "nuova");

    // A plain file where the folder should be cannot become a folder.
    touch(root / "occupato");
    // A plain file named like the wanted folder gives cannotWrite.
    options.customFolderPath = (root / "occupato").string();
    try {
        outputFolder(source, options);
        FAIL() << "a file is in the way";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error, ConversionError::cannotWrite());
    }
}

TEST_F(OutputPathsTest, SourceNamedWithATrailingSlashIsPlacedLikeWithout) {
    fs::create_directories(root / "Lettera.rtfd");
    touch(root / "Lettera.rtfd" / "TXT.rtf");
    // With a trailing slash the filename part is empty, but the package folder Lettera.rtfd still
    // counts as the source. Its parent, root, is the output folder.
    const fs::path slashed = (root / "Lettera.rtfd").string() + "/";
    OutputOptions options;
    EXPECT_EQ(outputFolder(slashed, options), root);
    options.destination = DestinationMode::subfolder;
    options.subfolderName = "Uscita";
    EXPECT_EQ(outputFolder(slashed, options), root / "Uscita");
    // The subfolder is placed beside the package, never inside it.
    EXPECT_FALSE(fs::exists(root / "Lettera.rtfd" / "Uscita"));
}

TEST_F(OutputPathsTest, NewFoldersTypedWithATrailingSlashAreCreated) {
    const fs::path source = touch(root / "Foto.heic");
    OutputOptions options;
    options.destination = DestinationMode::custom;
    // One or two trailing slashes are dropped. The folder is created and returned without them.
    options.customFolderPath = (root / "nuova").string() + "/";
    EXPECT_EQ(outputFolder(source, options), root / "nuova");
    EXPECT_TRUE(fs::is_directory(root / "nuova"));
    options.customFolderPath = (root / "altra").string() + "//";
    EXPECT_EQ(outputFolder(source, options), root / "altra");
    EXPECT_TRUE(fs::is_directory(root / "altra"));
    options.customFolderPath = (root / "nuova").string() + "/"; // now existing
    EXPECT_EQ(outputFolder(source, options), root / "nuova");

    options.destination = DestinationMode::subfolder;
    // A trailing slash on the subfolder name is dropped the same way.
    options.subfolderName = "Uscita/";
    EXPECT_EQ(outputFolder(source, options), root / "Uscita");
    EXPECT_TRUE(fs::is_directory(root / "Uscita"));

    // Still refused where the parent is missing, naming the folder itself.
    options.destination = DestinationMode::custom;
    options.customFolderPath = (root / "manca" / "cartella").string() + "/";
    try {
        outputFolder(source, options);
        FAIL() << "parent is missing";
    } catch (const ConversionError& error) {
        // The error names cartella, the last non-empty component, not the empty part after the
        // slash.
        EXPECT_EQ(error, ConversionError::noAccess("cartella"));
    }
    // For a folder that does not exist yet, isWritable checks its parent: root exists, but manca
    // does not.
    EXPECT_TRUE(isWritable((root / "nuovissima").string() + "/"));
    EXPECT_FALSE(isWritable((root / "manca" / "cartella").string() + "/"));
}

TEST_F(OutputPathsTest, IsWritableChecksTheFolderOrTheParent) {
    // A new file in an existing folder counts as writable, and so does an existing file. A file in
    // a missing folder does not.
    EXPECT_TRUE(isWritable(root));
    EXPECT_TRUE(isWritable(root / "nuovo.jpg"));
    EXPECT_TRUE(isWritable(touch(root / "esiste.jpg")));
    EXPECT_FALSE(isWritable(root / "manca" / "nuovo.jpg"));
}

} // namespace
