// Pipes, devices and sockets named like the files users convert: every entry of the engine
// refuses them as unreadable before anything opens them, so none of them waits on a pipe that
// nobody writes to, and none leaves anything behind.

#include "engine/clean_copy.h"
#include "engine/conversion_error.h"
#include "engine/convert_file.h"
#include "engine/documents.h"
#include "engine/merge_pdf.h"
#include "engine/output_paths.h"
#include "support/conversion_errors.h"
#include "support/conversion_fixtures.h"
#include "support/pipe_watchdog.h"

#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::fixtures;
using vrix::testing::endsWithoutWaitingOn;
using vrix::testing::errorOf;
using vrix::testing::makePipe;
using Kind = ConversionError::Kind;

namespace {

// Fixture whose SetUp fills a new TempDir with one FIFO per source extension, a symlink to one of
// the FIFOs and a symlink to /dev/zero. It then records every name, so each test can show that it
// left nothing behind.
class NonRegularFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Claims live in a process-wide registry. Clearing it stops names claimed by an earlier
        // test from changing what this test is given.
        PathReservations::shared().clear();
        // An ASSERT inside SetUp ends the test before its body runs, so no case runs against a
        // pipe that was never made.
        for (const char* name : {"tubo.jpg", "tubo.mp4", "tubo.m4a", "tubo.docx", "tubo.doc",
                                 "tubo.txt", "tubo.md", "tubo.pdf"})
            ASSERT_TRUE(makePipe(folder / name)) << name;
        // A link to a pipe is a pipe; a device is no file to convert either.
        fs::create_symlink(folder / "tubo.jpg", folder / "collegamento.png");
        // Reading /dev/zero never reaches end of file, so a reader that opened this path would
        // never return.
        fs::create_symlink("/dev/zero", folder / "dispositivo.jpg");
        // Recorded after every fixture exists, so any later difference is something a refused call
        // created.
        before = entries();
    }

    // directory_entry::is_fifo follows symlinks, so collegamento.png is listed together with the
    // tubo files. The device link is not listed.
    std::vector<fs::path> pipes() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.is_fifo())
                found.push_back(entry.path());
        return found;
    }

    // Every name in the folder and below it, hidden ones included.
    std::set<std::string> entries() const {
        // The walk is recursive and uses names relative to the folder, so a created subfolder,
        // anything inside it, and hidden temporary files all show up.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            names.insert(fs::relative(entry.path(), folder.path()).string());
        return names;
    }

    TempDir folder;
    std::set<std::string> before;
};

// One source name and one target format. A nonzero maxKB is copied into settings.image.maxKB for
// that case.
struct Case {
    std::string name;
    OutputFormat format;
    long long maxKB = 0;
};

TEST_F(NonRegularFilesTest, EveryConversionRefusesThemAsUnreadableWithoutOpeningThem) {
    const Case cases[] = {
        {"tubo.jpg", OutputFormat::png},          {"tubo.jpg", OutputFormat::pdf},
        {"collegamento.png", OutputFormat::jpeg}, {"dispositivo.jpg", OutputFormat::heic},
        {"tubo.mp4", OutputFormat::mp4},          {"tubo.mp4", OutputFormat::m4a},
        {"tubo.m4a", OutputFormat::wav},          {"tubo.docx", OutputFormat::pdf},
        {"tubo.doc", OutputFormat::txt},          {"tubo.txt", OutputFormat::pdf},
        {"tubo.md", OutputFormat::html},          {"tubo.pdf", OutputFormat::png},
        {"tubo.pdf", OutputFormat::txt},          {"tubo.pdf", OutputFormat::pdf, 500},
    };
    for (const Case& c : cases) {
        ConversionSettings settings;
        // The subfolder mode would create a folder beside the source, so the final comparison also
        // shows that the refusal comes before any folder is made.
        settings.output.destination = DestinationMode::subfolder;
        settings.image.maxKB = c.maxKB;
        const fs::path source = folder / c.name;
        // Starts as a kind other than cannotRead, so the check below passes only if errorOf
        // reported cannotRead.
        Kind error = Kind::incompatible;
        EXPECT_TRUE(endsWithoutWaitingOn(
            pipes(),
            [&] {
                error = errorOf([&] { convertFile(source, fileKind(source), c.format, settings); });
            }))
            << c.name << " waited on the pipe";
        EXPECT_EQ(error, Kind::cannotRead) << c.name;
    }
    // A single comparison after all fourteen cases: the folder holds exactly the names SetUp made.
    EXPECT_EQ(entries(), before) << "no folder, name or file is left";
}

TEST_F(NonRegularFilesTest, CleanCopiesAndTheMergeRefuseThemToo) {
    // dispositivo.jpg is included, so the clean copy must refuse the device as well as the pipes.
    for (const char* name : {"tubo.jpg", "tubo.pdf", "tubo.txt", "dispositivo.jpg"}) {
        Kind error = Kind::incompatible;
        EXPECT_TRUE(endsWithoutWaitingOn(
            pipes(),
            [&] { error = errorOf([&] { cleanCopy(folder / name, folder / "pulite"); }); }))
            << name << " waited on the pipe";
        EXPECT_EQ(error, Kind::cannotRead) << name;
    }

    // One pipe among real sources ends the whole merge, as an unreadable PDF does.
    writePNG(folder / "Foto.png");
    // The readable sources are written and the snapshot is taken again, so they count as expected
    // names in the check at the end.
    writeTextPDF(folder / "Testo.pdf", 2);
    before = entries();
    for (const char* name : {"tubo.pdf", "tubo.jpg", "tubo.txt"}) {
        const fs::path pipe = folder / name;
        // The pipe comes last, after two readable sources. The whole merge must still end with
        // cannotRead and leave no output.
        const std::vector<MergeSource> sources{{folder / "Foto.png", FileKind::image},
                                               {folder / "Testo.pdf", FileKind::pdf},
                                               {pipe, fileKind(pipe)}};
        Kind error = Kind::incompatible;
        EXPECT_TRUE(endsWithoutWaitingOn(
            pipes(),
            [&] { error = errorOf([&] { mergeIntoPDF(sources, ConversionSettings{}); }); }))
            << name << " waited on the pipe";
        EXPECT_EQ(error, Kind::cannotRead) << name;
    }
    EXPECT_EQ(entries(), before);
}

// The document readers open what they read without waiting, whoever calls them.
TEST_F(NonRegularFilesTest, DocumentReadersRefuseAPipeThemselves) {
    // loadDocument is called directly, not through convertFile, so the refusal must come from the
    // reader itself.
    for (const char* name : {"tubo.doc", "tubo.docx", "tubo.txt", "tubo.md"}) {
        Kind error = Kind::incompatible;
        EXPECT_TRUE(endsWithoutWaitingOn(
            pipes(),
            [&] { error = errorOf([&] { loadDocument(folder / name, DocumentOptions{}); }); }))
            << name << " waited on the pipe";
        EXPECT_EQ(error, Kind::cannotRead) << name;
    }
}

} // namespace
