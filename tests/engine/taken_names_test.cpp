// A name taken by another program while an output is being made, after the output reserved it
// and before the finished file is renamed there: the user's file survives unless the policy is
// to overwrite. Under the numbered policy the output takes the next free number, under skip the
// file ends skipped. Checked for every kind of output, and for the ways of renaming without
// replacing on file systems that lack the kernel's flag.

#include "engine/clean_copy.h"
#include "engine/conversion_error.h"
#include "engine/convert_file.h"
#include "engine/media_fixtures.h"
#include "engine/merge_pdf.h"
#include "engine/output_paths.h"
#include "engine/output_target.h"
#include "platform/files/no_replace_rename.h"
#include "platform/lifetime/staging_registry.h"
#include "support/conversion_fixtures.h"

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::fixtures;

namespace {

constexpr std::string_view userText = "mine";

// The sources, made once for every test of this program.
const TempDir& sources() {
    static const TempDir folder;
    static const bool made = [] {
        writePNG(folder / "Foto.png");
        writeFile(folder / "Nota.txt", "Prima riga\nSeconda riga\n");
        writeTextPDF(folder / "Tre.pdf", 3);
        writeTextPDF(folder / "Una.pdf", 1);
        std::string arguments = vrix::testing::patternArguments("64x48", 0.4, false);
        arguments.append("'").append((folder / "Clip.mkv").string()).append("'");
        return vrix::testing::runFFmpeg(arguments);
    }();
    EXPECT_TRUE(made);
    return folder;
}

// True when a file of the location's folder is listed as staging: a quit right then removes it.
bool stagingListedBeside(const fs::path& location) {
    for (const fs::path& listed : listedStagingForTesting())
        if (listed.parent_path() == location.parent_path() && fs::is_regular_file(listed))
            return true;
    return false;
}

// Puts the user's file at the first name an output is about to take by its rename, and notes
// whether the finished file waiting for that rename was listed as staging.
class NameTakenMeanwhile {
public:
    NameTakenMeanwhile() {
        beforePublishingForTesting([this](const fs::path& location) {
            if (!taken_) {
                taken_ = location;
                stagingListed_ = stagingListedBeside(location);
                writeFile(location, userText);
            }
        });
    }
    ~NameTakenMeanwhile() { beforePublishingForTesting({}); }
    NameTakenMeanwhile(const NameTakenMeanwhile&) = delete;
    NameTakenMeanwhile& operator=(const NameTakenMeanwhile&) = delete;

    const std::optional<fs::path>& taken() const { return taken_; }
    bool stagingListed() const { return stagingListed_; }

private:
    std::optional<fs::path> taken_;
    bool stagingListed_ = false;
};

// The ways of renaming without replacing: the kernel's flag, and the fallbacks for file systems
// without it.
constexpr NoReplaceMethod everyMethod[] = {NoReplaceMethod::kernelFlag, NoReplaceMethod::hardLink,
                                           NoReplaceMethod::claimedName};

using Run = std::function<std::vector<fs::path>(const ConversionSettings&)>;

Run converting(const std::string& name, OutputFormat format, long long maxKB = 0) {
    return [=](const ConversionSettings& given) {
        ConversionSettings settings = given;
        settings.image.maxKB = maxKB;
        const fs::path location = sources() / name;
        return convertFile(location, fileKind(location), format, settings);
    };
}

std::vector<fs::path> merging(const ConversionSettings& settings) {
    return {mergeIntoPDF(
        {{sources() / "Foto.png", FileKind::image}, {sources() / "Tre.pdf", FileKind::pdf}},
        settings)};
}

struct OutputKind {
    const char* what;
    Run run;
    std::string plainName; // the first output's name with nothing in the way
    std::string nextName;  // its name once the plain one is taken
};

const std::vector<OutputKind>& outputKinds() {
    static const std::vector<OutputKind> kinds = {
        {"image", converting("Foto.png", OutputFormat::jpeg), "Foto.jpg", "Foto 2.jpg"},
        {"image within a size", converting("Foto.png", OutputFormat::jpeg, 40), "Foto.jpg",
         "Foto 2.jpg"},
        {"image page", converting("Foto.png", OutputFormat::pdf), "Foto.pdf", "Foto 2.pdf"},
        {"document", converting("Nota.txt", OutputFormat::docx), "Nota.docx", "Nota 2.docx"},
        {"text of a PDF", converting("Tre.pdf", OutputFormat::txt), "Tre.txt", "Tre 2.txt"},
        {"pages", converting("Tre.pdf", OutputFormat::png), "Tre-1.png", "Tre-1 2.png"},
        {"one page", converting("Una.pdf", OutputFormat::jpeg), "Una.jpg", "Una 2.jpg"},
        {"lighter PDF", converting("Tre.pdf", OutputFormat::pdf, 500), "Tre.pdf", "Tre 2.pdf"},
        {"media", converting("Clip.mkv", OutputFormat::mp4), "Clip.mp4", "Clip 2.mp4"},
        {"merge", merging, "Documento unito.pdf", "Documento unito 2.pdf"},
    };
    return kinds;
}

class TakenNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(sources() / "Clip.mkv"));
        settings.output.destination = DestinationMode::custom;
        settings.output.customFolderPath = out.path().string();
    }
    void TearDown() override { useNoReplaceMethodForTesting(NoReplaceMethod::kernelFlag); }

    // The output folder emptied and the reservations of a new batch.
    void startOver() {
        for (const auto& entry : fs::directory_iterator(out.path()))
            fs::remove_all(entry.path());
        PathReservations::shared().clear();
    }

    // The finished file waiting for its rename was listed for a quit to remove, and nothing
    // staged stays behind: no hidden file in the output folder, nothing still listed.
    void expectNothingStagedLeft(const NameTakenMeanwhile& meanwhile) const {
        for (const auto& entry : fs::directory_iterator(out.path()))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        EXPECT_TRUE(meanwhile.stagingListed());
        EXPECT_TRUE(listedStagingForTesting().empty());
    }

    TempDir out;
    ConversionSettings settings;
};

TEST_F(TakenNamesTest, TheNumberedPolicyTakesTheNextNumberAndKeepsTheUsersFile) {
    settings.output.conflict = ConflictPolicy::rename;
    for (NoReplaceMethod method : everyMethod) {
        useNoReplaceMethodForTesting(method);
        for (const OutputKind& kind : outputKinds()) {
            SCOPED_TRACE(std::string(kind.what) + ", method " + std::to_string(int(method)));
            startOver();
            NameTakenMeanwhile meanwhile;
            const auto written = kind.run(settings);
            ASSERT_EQ(meanwhile.taken(), out / kind.plainName);
            EXPECT_EQ(readFile(out / kind.plainName), userText);
            ASSERT_FALSE(written.empty());
            EXPECT_EQ(written.front(), out / kind.nextName);
            for (const fs::path& output : written) {
                EXPECT_TRUE(fs::is_regular_file(output)) << output;
                EXPECT_GT(fs::file_size(output), userText.size()) << output;
            }
            // Nothing but the outputs and the user's file.
            EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()),
                      static_cast<std::ptrdiff_t>(written.size() + 1));
            expectNothingStagedLeft(meanwhile);
        }
    }
}

TEST_F(TakenNamesTest, TheSkipPolicyEndsSkippedNamingTheFile) {
    settings.output.conflict = ConflictPolicy::skip;
    for (const OutputKind& kind : outputKinds()) {
        SCOPED_TRACE(kind.what);
        startOver();
        NameTakenMeanwhile meanwhile;
        try {
            kind.run(settings);
            ADD_FAILURE() << "expected skipped";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error,
                      ConversionError::skipped("Esiste già \u201C" + kind.plainName + "\u201D"));
        }
        EXPECT_EQ(readFile(out / kind.plainName), userText);
        expectNothingStagedLeft(meanwhile);
    }
}

TEST_F(TakenNamesTest, TheOverwritePolicyReplacesIt) {
    settings.output.conflict = ConflictPolicy::overwrite;
    for (const OutputKind& kind : outputKinds()) {
        SCOPED_TRACE(kind.what);
        startOver();
        NameTakenMeanwhile meanwhile;
        const auto written = kind.run(settings);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.front(), out / kind.plainName);
        EXPECT_NE(readFile(out / kind.plainName), userText);
        EXPECT_FALSE(fs::exists(out / kind.nextName));
    }
}

// A name numbered because the plain one was claimed in the batch was free when reserved: a file
// put there meanwhile is not the user's to lose, even under the overwrite policy.
TEST_F(TakenNamesTest, ANumberedNameIsNeverReplacedEvenWhenOverwriting) {
    settings.output.conflict = ConflictPolicy::overwrite;
    const OutputKind& image = outputKinds().front();
    startOver();
    image.run(settings); // Foto.jpg, claimed
    NameTakenMeanwhile meanwhile;
    const auto written = image.run(settings);
    EXPECT_EQ(meanwhile.taken(), out / "Foto 2.jpg");
    EXPECT_EQ(readFile(out / "Foto 2.jpg"), userText);
    EXPECT_EQ(written, std::vector<fs::path>{out / "Foto 3.jpg"});
}

// Without the kernel's flag a name is taken by a hard link or by claiming it with an empty
// placeholder first; either way a file or folder already there is never replaced.
TEST_F(TakenNamesTest, RenamingWithoutTheKernelsFlagNeverReplaces) {
    for (NoReplaceMethod method : everyMethod) {
        SCOPED_TRACE(static_cast<int>(method));
        useNoReplaceMethodForTesting(method);
        startOver();
        writeFile(out / "staged", "new");
        writeFile(out / "taken", userText);
        const bool renamed = renameWithoutReplacing(out / "staged", out / "taken");
        const int error = errno;
        EXPECT_FALSE(renamed);
        EXPECT_EQ(error, EEXIST);
        EXPECT_EQ(readFile(out / "taken"), userText);
        EXPECT_EQ(readFile(out / "staged"), "new");
        EXPECT_TRUE(renameWithoutReplacing(out / "staged", out / "free"));
        EXPECT_EQ(readFile(out / "free"), "new");
        EXPECT_FALSE(fs::exists(out / "staged"));

        // A folder (a package copied whole).
        fs::create_directories(out / "Lettera.tmp");
        writeFile(out / "Lettera.tmp" / "TXT.rtf", "x");
        fs::create_directories(out / "Presa.rtfd");
        EXPECT_FALSE(renameWithoutReplacing(out / "Lettera.tmp", out / "Presa.rtfd"));
        EXPECT_TRUE(fs::is_empty(out / "Presa.rtfd"));
        EXPECT_TRUE(renameWithoutReplacing(out / "Lettera.tmp", out / "Lettera.rtfd"));
        EXPECT_EQ(readFile(out / "Lettera.rtfd" / "TXT.rtf"), "x");
        EXPECT_FALSE(fs::exists(out / "Lettera.tmp"));
    }
}

// Clean copies number past names on disk by the same renames.
TEST_F(TakenNamesTest, CleanCopiesNumberPastTakenNamesWithEveryMethod) {
    for (NoReplaceMethod method : everyMethod) {
        SCOPED_TRACE(static_cast<int>(method));
        useNoReplaceMethodForTesting(method);
        startOver();
        writeFile(out / "Nota.txt", userText);
        EXPECT_EQ(cleanCopy(sources() / "Nota.txt", out.path()), out / "Nota 2.txt");
        EXPECT_EQ(readFile(out / "Nota.txt"), userText);
        EXPECT_EQ(readFile(out / "Nota 2.txt"), readFile(sources() / "Nota.txt"));
    }
}

} // namespace
