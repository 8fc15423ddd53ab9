// A full disk never ends in a published file. Each kind of output is written in a child process
// whose files cannot grow past a limit (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write past it
// fails with EFBIG as on a full disk): once with no byte allowed, once with all but the last byte
// of the output allowed, which only a writer that checks its very last flush and close notices.
// Every run must end as cannotWrite, with the output folder holding only the user's own file of
// the output's name (the overwrite policy), unchanged, and nothing left in the temporary folder.
//
// The test process itself starts no library: every conversion runs in a child forked from it,
// which starts the threads it needs on its own.

#include "engine/clean_copy.h"
#include "engine/conversion_error.h"
#include "engine/convert_file.h"
#include "engine/media_fixtures.h"
#include "engine/merge_pdf.h"
#include "support/child_process.h"
#include "support/conversion_fixtures.h"
#include "support/image_fixtures.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::fixtures;

namespace {

std::string failureLine(const ConversionError& error) {
    return "error " + std::to_string(static_cast<int>(error.kind())) + ": " +
           error.errorDescription();
}

// Runs `work` in a child process and returns the line it reports. In the child no file can grow
// past `fileSizeLimit` bytes when one is given, and the temporary folder is `temporary`.
std::string inChild(const std::function<std::string()>& work, std::optional<rlim_t> fileSizeLimit,
                    const fs::path& temporary) {
    const vrix::testing::ChildReport report = vrix::testing::runInChild([&]() -> std::string {
        ::setenv("TMPDIR", temporary.c_str(), 1);
        if (fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        try {
            return work();
        } catch (const ConversionError& error) {
            return failureLine(error);
        } catch (const std::exception& error) {
            return std::string("exception: ") + error.what();
        } catch (...) {
            return "exception of an unknown type";
        }
    });
    if (!report.ended)
        return "child ended abnormally (" + std::to_string(report.status) + "): " + report.text;
    return report.text;
}

// The sources, made in a child so that this process starts no library.
void makeSources(const fs::path& folder, const fs::path& temporary) {
    const std::string made = inChild(
        [&] {
            fs::create_directories(folder);
            writePNG(folder / "Foto.png", 96, 64);
            vrix::testing::writeFile(
                folder / "Camera.jpg",
                vrix::testing::taggedJpeg(vrix::testing::noiseImage(64, 48), 6));
            writeTextPDF(folder / "Uno.pdf", 1);
            writeTextPDF(folder / "Tre.pdf", 3);
            writeFile(folder / "Nota.txt", "Prima riga\nSeconda riga\n");
            fs::create_directories(folder / "Lettera.rtfd" / "Immagini");
            writeFile(folder / "Lettera.rtfd" / "TXT.rtf", R"({\rtf1\ansi Ciao})");
            writeFile(folder / "Lettera.rtfd" / "Immagini" / "foto.png", "png bytes");
            using vrix::testing::patternArguments;
            using vrix::testing::runFFmpeg;
            if (!runFFmpeg(patternArguments("160x120", 1.0, true) +
                           vrix::testing::quoted(folder / "Clip.mp4")) ||
                !runFFmpeg("-f lavfi -i sine=frequency=880:sample_rate=44100:duration=1 " +
                           vrix::testing::quoted(folder / "Tono.wav")))
                return std::string("ffmpeg failed");
            return std::string("ok");
        },
        std::nullopt, temporary);
    ASSERT_EQ(made, "ok");
}

ConversionSettings settingsInto(const fs::path& folder, long long maxKB = 0) {
    ConversionSettings settings;
    settings.output.destination = DestinationMode::custom;
    settings.output.customFolderPath = folder.string();
    settings.output.conflict = ConflictPolicy::overwrite;
    settings.image.maxKB = maxKB;
    return settings;
}

// One kind of output: the name it is written under (where the user already has a file) and the
// conversion, which returns the location it wrote.
struct OutputKind {
    const char* label;
    const char* outputName;
    std::function<fs::path(const fs::path& sources, const fs::path& folder)> write;
};

OutputKind converted(const char* label, const char* source, OutputFormat format,
                     const char* outputName, long long maxKB = 0) {
    return {
        label, outputName, [=](const fs::path& sources, const fs::path& folder) {
            const fs::path file = sources / source;
            return convertFile(file, fileKind(file), format, settingsInto(folder, maxKB)).front();
        }};
}

OutputKind cleaned(const char* label, const char* source) {
    return {label, source, [=](const fs::path& sources, const fs::path& folder) {
                return cleanCopy(sources / source, folder);
            }};
}

const OutputKind outputKinds[] = {
    converted("image", "Foto.png", OutputFormat::jpeg, "Foto.jpg"),
    converted("HEIC", "Foto.png", OutputFormat::heic, "Foto.heic"),
    converted("page images", "Uno.pdf", OutputFormat::png, "Uno.png"),
    converted("document to PDF", "Nota.txt", OutputFormat::pdf, "Nota.pdf"),
    converted("document to DOCX", "Nota.txt", OutputFormat::docx, "Nota.docx"),
    converted("text", "Tre.pdf", OutputFormat::txt, "Tre.txt"),
    converted("lighter PDF", "Tre.pdf", OutputFormat::pdf, "Tre.pdf", 500),
    converted("video", "Clip.mp4", OutputFormat::mp4, "Clip.mp4"),
    converted("audio", "Tono.wav", OutputFormat::m4a, "Tono.m4a"),
    {"merged PDF", "Documento unito.pdf",
     [](const fs::path& sources, const fs::path& folder) {
         return mergeIntoPDF({{sources / "Tre.pdf", FileKind::pdf},
                              {sources / "Foto.png", FileKind::image},
                              {sources / "Nota.txt", FileKind::document}},
                             settingsInto(folder));
     }},
    cleaned("clean copy", "Clip.mp4"),
    cleaned("clean PDF", "Tre.pdf"),
    cleaned("clean photo", "Camera.jpg"),
    cleaned("clean package", "Lettera.rtfd"),
};

constexpr std::string_view userBytes = "il file dell'utente, da non toccare";

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The largest file written at `output`: the file itself, or the largest one inside a folder.
std::uintmax_t largestFile(const fs::path& output) {
    if (fs::is_regular_file(output))
        return fs::file_size(output);
    std::uintmax_t largest = 0;
    for (const auto& entry : fs::recursive_directory_iterator(output))
        if (entry.is_regular_file())
            largest = std::max(largest, entry.file_size());
    return largest;
}

TEST(FullDisk, EveryOutputKindFailsAsCannotWriteAndLeavesNothing) {
    TempDir root;
    const fs::path sources = root / "sorgenti";
    makeSources(sources, root.path());
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string cannotWrite = failureLine(ConversionError::cannotWrite());

    int run = 0;
    // A folder of the run holding the user's file under the output's name.
    const auto prepared = [&](const OutputKind& kind) {
        const fs::path folder = root / ("uscita-" + std::to_string(++run));
        fs::create_directories(folder);
        writeFile(folder / kind.outputName, userBytes);
        return folder;
    };
    for (const OutputKind& kind : outputKinds) {
        SCOPED_TRACE(kind.label);
        // Without a limit the output is written: the failures below come from the limit alone.
        const fs::path reference = prepared(kind);
        const fs::path referenceTemporary = root / ("tmp-" + std::to_string(run));
        fs::create_directories(referenceTemporary);
        const std::string written =
            inChild([&] { return "ok " + kind.write(sources, reference).string(); }, std::nullopt,
                    referenceTemporary);
        ASSERT_TRUE(written.starts_with("ok ")) << written;
        const std::uintmax_t size = largestFile(written.substr(3));
        ASSERT_GT(size, 1u);

        for (const rlim_t limit : {rlim_t{0}, rlim_t{size - 1}}) {
            SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
            const fs::path folder = prepared(kind);
            const fs::path temporary = root / ("tmp-" + std::to_string(run));
            fs::create_directories(temporary);
            const std::string outcome = inChild(
                [&] { return "ok " + kind.write(sources, folder).string(); }, limit, temporary);
            EXPECT_EQ(outcome, cannotWrite);
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{kind.outputName});
            EXPECT_TRUE(readFile(folder / kind.outputName) == userBytes)
                << "the user's file changed";
            EXPECT_EQ(namesIn(temporary), std::vector<std::string>());
        }
    }
}

} // namespace
