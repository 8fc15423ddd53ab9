// Every output appears under its name whole: it is made under a hidden name beside it and
// renamed into place, so a conversion cut short at any moment (the program ending while a
// library call hangs) never leaves a visible partial file. Checked by watching the output
// folder: no visible name is ever created there, every one arrives by a rename.

#include "engine/clean_copy.h"
#include "engine/convert_file.h"
#include "engine/merge_pdf.h"
#include "engine/output_paths.h"
#include "support/conversion_fixtures.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::fixtures;

namespace {

// How names come to be in one folder: created there, or renamed into it.
class NameArrivals {
public:
    explicit NameArrivals(const fs::path& folder)
        : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(watch_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~NameArrivals() { ::close(watch_); }
    NameArrivals(const NameArrivals&) = delete;
    NameArrivals& operator=(const NameArrivals&) = delete;

    bool isWatching() const { return watch_ >= 0; }

    // The visible names created in place since the last call ("hidden" ones start with a dot).
    std::vector<std::string> createdVisible() {
        std::vector<std::string> created;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t length = 0;
        while ((length = ::read(watch_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const std::string name = event->len > 0 ? event->name : "";
                if ((event->mask & IN_CREATE) != 0 && !name.empty() && name.front() != '.')
                    created.push_back(name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return created;
    }

private:
    int watch_;
};

class OutputPublishingTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathReservations::shared().clear();
        fs::create_directories(out);
        writePNG(folder / "Foto.png");
        vrix::testing::writeFile(folder / "Camera.jpg",
                                 vrix::testing::taggedJpeg(vrix::testing::noiseImage(64, 48), 6));
        writeFile(folder / "Nota.txt", "Prima riga\nSeconda riga\n");
        writeTextPDF(folder / "Tre.pdf", 3);
        fs::create_directories(folder / "Lettera.rtfd");
        writeFile(folder / "Lettera.rtfd" / "TXT.rtf", R"({\rtf1\ansi Ciao})");
        settings.output.destination = DestinationMode::custom;
        settings.output.customFolderPath = out.string();
    }

    TempDir folder;
    const fs::path out = folder / "uscita";
    ConversionSettings settings;
};

struct Conversion {
    std::string source;
    OutputFormat format;
    long long maxKB = 0;
};

TEST_F(OutputPublishingTest, ConversionsCleanCopiesAndTheMergeOnlyRenameIntoPlace) {
    NameArrivals arrivals(out);
    ASSERT_TRUE(arrivals.isWatching());
    const Conversion conversions[] = {
        {"Foto.png", OutputFormat::jpeg},     {"Foto.png", OutputFormat::tiff},
        {"Foto.png", OutputFormat::jpeg, 50}, {"Camera.jpg", OutputFormat::png},
        {"Foto.png", OutputFormat::pdf},      {"Nota.txt", OutputFormat::docx},
        {"Tre.pdf", OutputFormat::txt},       {"Tre.pdf", OutputFormat::png},
        {"Tre.pdf", OutputFormat::pdf, 500},
    };
    for (const Conversion& c : conversions) {
        settings.image.maxKB = c.maxKB;
        const fs::path source = folder / c.source;
        const auto written = convertFile(source, fileKind(source), c.format, settings);
        EXPECT_FALSE(written.empty());
        EXPECT_EQ(arrivals.createdVisible(), std::vector<std::string>())
            << c.source << " to " << fileExtension(c.format);
    }
    for (const char* name : {"Camera.jpg", "Foto.png", "Nota.txt", "Tre.pdf", "Lettera.rtfd"}) {
        const fs::path copy = cleanCopy(folder / name, out);
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_EQ(arrivals.createdVisible(), std::vector<std::string>()) << "clean " << name;
    }
    settings.image.maxKB = 0;
    mergeIntoPDF({{folder / "Foto.png", FileKind::image}, {folder / "Tre.pdf", FileKind::pdf}},
                 settings);
    EXPECT_EQ(arrivals.createdVisible(), std::vector<std::string>()) << "merge";
}

} // namespace
