// End to end through convertFile: every allowed pair of source kind and target format on small
// generated sources, checked by the bytes written, the names and the folders.

#include "engine/conversion_error.h"
#include "engine/convert_file.h"
#include "engine/output_paths.h"
#include "support/conversion_errors.h"
#include "support/conversion_fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vrix;
using namespace vrix::fixtures;

namespace {

// What kind of file the bytes are, judged by their signature.
std::string signature(const std::string& bytes) {
    // A prefix matches only when rfind finds it at position 0, so each check below looks only at
    // the start of the bytes, never further in.
    auto starts = [&](std::string_view prefix) { return bytes.rfind(prefix, 0) == 0; };
    // For files in the ISO base media layout, bytes 4 to 11 hold "ftyp" and then the
    // four-character major brand, so one eight-byte slice tells heic, mp4, mov and m4a apart;
    // anything shorter than 12 bytes gets an empty brand and matches none of them.
    auto brand = [&]() { return bytes.size() >= 12 ? bytes.substr(4, 8) : std::string(); };
    if (starts("\x89PNG\r\n\x1a\n"))
        return "png";
    if (starts("\xFF\xD8\xFF"))
        return "jpeg";
    if (starts("II*") || starts("MM\0*"))
        return "tiff";
    if (starts("GIF8"))
        return "gif";
    if (starts("BM"))
        return "bmp";
    if (starts("%PDF-"))
        return "pdf";
    if (starts("{\\rtf"))
        return "rtf";
    // A docx is a zip archive whose local headers store entry names as plain bytes, so finding the
    // name word/document.xml anywhere in the bytes is enough to tell it from a plain zip.
    if (starts("PK\x03\x04"))
        return bytes.find("word/document.xml") != std::string::npos ? "docx" : "zip";
    if (brand() == "ftypheic")
        return "heic";
    if (brand() == "ftypisom" || brand() == "ftypmp42")
        return "mp4";
    if (brand() == "ftypqt  ")
        return "mov";
    if (brand() == "ftypM4A ")
        return "m4a";
    // RIFF and FORM are only containers; the form type at bytes 8 to 11 is what makes them wav or
    // aiff.
    if (starts("RIFF") && bytes.substr(8, 4) == "WAVE")
        return "wav";
    if (starts("FORM") && bytes.substr(8, 4) == "AIFF")
        return "aiff";
    // The markup checks come after every binary signature, so only bytes that matched none of
    // those can be called html; anything left over counts as text.
    if (bytes.find("<html") != std::string::npos ||
        bytes.find("<!DOCTYPE html") != std::string::npos)
        return "html";
    return "text";
}

class ConvertFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reservation table is shared across the process, so names held by an earlier test
        // would otherwise push this test's outputs to numbered names.
        PathReservations::shared().clear();
        writePNG(folder / "Foto.png");
        writeFile(folder / "Nota.txt", "Prima riga\nSeconda riga con è\n");
        writeFile(folder / "Appunti.md", "# Titolo\n\nTesto **forte**.\n");
        writeFile(folder / "Pagina.html",
                  "<html><body><h1>Titolo</h1><p>Ciao <b>mondo</b></p></body></html>");
        // Uno.pdf has one page and Tre.pdf has three, so PDF-to-image pairs can check both the
        // single-output and the per-page naming.
        writeTextPDF(folder / "Uno.pdf", 1);
        writeTextPDF(folder / "Tre.pdf", 3);
    }

    std::vector<fs::path> convert(const std::string& name, FileKind kind, OutputFormat format,
                                  const ConversionSettings& settings = {}) {
        // Every source is taken from the fixture folder, and outputs land there unless the
        // settings choose another destination.
        return convertFile(folder / name, kind, format, settings);
    }

    TempDir folder;
};

struct Pair {
    std::string source;
    FileKind kind;
    OutputFormat format;
    // Zero means no size limit; a positive value is also checked against the written size, in
    // units of 1024 bytes.
    long long maxKB;
    std::vector<std::string> outputs; // file names expected, in order
    std::string type;                 // signature of every output
};

TEST_F(ConvertFileTest, EveryAllowedPairWritesFilesOfTheRightType) {
    const std::vector<Pair> pairs = {
        {"Foto.png", FileKind::image, OutputFormat::png, 0, {"Foto 2.png"}, "png"},
        {"Foto.png", FileKind::image, OutputFormat::jpeg, 0, {"Foto.jpg"}, "jpeg"},
        {"Foto.png", FileKind::image, OutputFormat::heic, 0, {"Foto.heic"}, "heic"},
        {"Foto.png", FileKind::image, OutputFormat::tiff, 0, {"Foto.tiff"}, "tiff"},
        {"Foto.png", FileKind::image, OutputFormat::gif, 0, {"Foto.gif"}, "gif"},
        {"Foto.png", FileKind::image, OutputFormat::bmp, 0, {"Foto.bmp"}, "bmp"},
        {"Foto.png", FileKind::image, OutputFormat::pdf, 0, {"Foto.pdf"}, "pdf"},
        {"Foto.png", FileKind::image, OutputFormat::jpeg, 20, {"Foto.jpg"}, "jpeg"},
        {"Nota.txt", FileKind::document, OutputFormat::pdf, 0, {"Nota.pdf"}, "pdf"},
        {"Nota.txt", FileKind::document, OutputFormat::rtf, 0, {"Nota.rtf"}, "rtf"},
        {"Nota.txt", FileKind::document, OutputFormat::docx, 0, {"Nota.docx"}, "docx"},
        {"Nota.txt", FileKind::document, OutputFormat::html, 0, {"Nota.html"}, "html"},
        {"Appunti.md", FileKind::document, OutputFormat::txt, 0, {"Appunti.txt"}, "text"},
        {"Appunti.md", FileKind::document, OutputFormat::html, 0, {"Appunti.html"}, "html"},
        {"Pagina.html", FileKind::document, OutputFormat::txt, 0, {"Pagina.txt"}, "text"},
        {"Pagina.html", FileKind::document, OutputFormat::pdf, 0, {"Pagina.pdf"}, "pdf"},
        {"Uno.pdf", FileKind::pdf, OutputFormat::png, 0, {"Uno.png"}, "png"},
        {"Tre.pdf",
         FileKind::pdf,
         OutputFormat::jpeg,
         0,
         {"Tre-1.jpg", "Tre-2.jpg", "Tre-3.jpg"},
         "jpeg"},
        {"Uno.pdf", FileKind::pdf, OutputFormat::txt, 0, {"Uno.txt"}, "text"},
        {"Uno.pdf", FileKind::pdf, OutputFormat::pdf, 500, {"Uno 2.pdf"}, "pdf"},
    };
    for (const auto& pair : pairs) {
        // Labels each failure with its pair, such as "Tre.pdf -> " followed by the raw value of
        // the format, because all pairs share one test.
        SCOPED_TRACE(pair.source + " -> " + std::string(rawValue(pair.format)));
        // Clearing here, together with the removal at the end of the loop, makes each pair start
        // from free names; without both, the second Foto.jpg pair would get "Foto 2.jpg".
        PathReservations::shared().clear();
        ConversionSettings settings;
        settings.image.maxKB = pair.maxKB;
        const auto outputs = convert(pair.source, pair.kind, pair.format, settings);
        // The count is asserted first so the indexed loop below never reads past either vector.
        ASSERT_EQ(outputs.size(), pair.outputs.size());
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i], folder / pair.outputs[i]);
            const std::string bytes = readFile(outputs[i]);
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(signature(bytes), pair.type);
            if (pair.maxKB > 0) {
                // For the 20 KB jpeg pair the file may be at most 20 * 1024 = 20480 bytes.
                EXPECT_LE(static_cast<long long>(bytes.size()), pair.maxKB * 1024);
            }
            fs::remove(outputs[i]);
        }
    }
}

TEST_F(ConvertFileTest, VideoAndAudioReachTheMediaConverter) {
    const std::string make = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                             "testsrc2=size=64x48:rate=10:duration=1 -f lavfi -i "
                             "sine=frequency=440:duration=1 -c:v libx264 -preset ultrafast "
                             "-pix_fmt yuv420p -c:a aac -shortest " +
                             quoted(folder / "Clip.mp4") +
                             " && ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                             "sine=frequency=440:duration=1 " +
                             quoted(folder / "Nota.wav");
    // Makes a one-second 64x48 clip with a 440 Hz tone and a one-second wav; this needs ffmpeg
    // with libx264 and aac on the path, and the test fails rather than skips without them.
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Nothing is removed and reservations are not cleared between these pairs, so each target name
    // is distinct; only mp4 to mp4 and wav to wav clash with their own sources and get " 2".
    const std::vector<Pair> pairs = {
        {"Clip.mp4", FileKind::video, OutputFormat::mp4, 0, {"Clip 2.mp4"}, "mp4"},
        {"Clip.mp4", FileKind::video, OutputFormat::mov, 0, {"Clip.mov"}, "mov"},
        {"Clip.mp4", FileKind::video, OutputFormat::animatedGIF, 0, {"Clip.gif"}, "gif"},
        {"Clip.mp4", FileKind::video, OutputFormat::m4a, 0, {"Clip.m4a"}, "m4a"},
        {"Clip.mp4", FileKind::video, OutputFormat::wav, 0, {"Clip.wav"}, "wav"},
        {"Nota.wav", FileKind::audio, OutputFormat::m4a, 0, {"Nota.m4a"}, "m4a"},
        {"Nota.wav", FileKind::audio, OutputFormat::aiff, 0, {"Nota.aiff"}, "aiff"},
        {"Nota.wav", FileKind::audio, OutputFormat::wav, 0, {"Nota 2.wav"}, "wav"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.source + " -> " + std::string(rawValue(pair.format)));
        const auto outputs = convert(pair.source, pair.kind, pair.format);
        // Compares the whole vector, so exactly one output is required, not just a first one.
        ASSERT_EQ(outputs, std::vector<fs::path>{folder / pair.outputs.at(0)});
        EXPECT_EQ(signature(readFile(outputs[0])), pair.type);
    }
}

TEST_F(ConvertFileTest, TextOutputsKeepTheWords) {
    const auto fromPDF = convert("Uno.pdf", FileKind::pdf, OutputFormat::txt);
    // The test expects the text of the one-page fixture PDF to contain "Pagina 1".
    EXPECT_NE(readFile(fromPDF.at(0)).find("Pagina 1"), std::string::npos);
    const auto fromMarkdown = convert("Appunti.md", FileKind::document, OutputFormat::txt);
    const std::string text = readFile(fromMarkdown.at(0));
    EXPECT_NE(text.find("Titolo"), std::string::npos);
    EXPECT_NE(text.find("forte"), std::string::npos);
    // The words survive but the Markdown emphasis markers must be gone, so the txt output is more
    // than a copy of the source.
    EXPECT_EQ(text.find("**"), std::string::npos);
}

TEST_F(ConvertFileTest, NamesTakeTheSuffixAndFollowTheFolderMode) {
    ConversionSettings settings;
    settings.output.suffix = "-web";
    EXPECT_EQ(convert("Foto.png", FileKind::image, OutputFormat::jpeg, settings).at(0),
              folder / "Foto-web.jpg");
    // Only the reservations are cleared; Foto-web.jpg still exists on disk, so the second run is
    // numbered, which shows that numbering also follows files already present.
    PathReservations::shared().clear();
    EXPECT_EQ(convert("Foto.png", FileKind::image, OutputFormat::jpeg, settings).at(0),
              folder / "Foto-web 2.jpg");

    // The suffix set above still applies, so the name becomes "Nota-web.pdf" inside the Uscite
    // folder.
    settings.output.destination = DestinationMode::subfolder;
    settings.output.subfolderName = "Uscite";
    EXPECT_EQ(convert("Nota.txt", FileKind::document, OutputFormat::pdf, settings).at(0),
              folder / "Uscite" / "Nota-web.pdf");

    const TempDir custom;
    settings.output.destination = DestinationMode::custom;
    settings.output.customFolderPath = custom.path().string();
    // Per-page numbers follow the suffix: stem "Tre", suffix "-web", then "-3" for the third of
    // three pages.
    EXPECT_EQ(convert("Tre.pdf", FileKind::pdf, OutputFormat::png, settings).at(2),
              custom / "Tre-web-3.png");
}

TEST_F(ConvertFileTest, PackageNamedWithATrailingSlashIsNamedAndPlacedLikeWithout) {
    fs::create_directories(folder / "Lettera.rtfd");
    writeFile(folder / "Lettera.rtfd" / "TXT.rtf", R"({\rtf1\ansi Cara Anna})");
    // With a trailing slash, filename() of the path is empty, so naming must not rely on it.
    const fs::path slashed = (folder / "Lettera.rtfd").string() + "/";
    EXPECT_EQ(outputBaseName(slashed, OutputOptions{}), "Lettera");
    ConversionSettings settings;
    settings.output.suffix = "-web";
    const auto outputs = convertFile(slashed, FileKind::document, OutputFormat::txt, settings);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0], folder / "Lettera-web.txt");
    EXPECT_EQ(readFile(folder / "Lettera-web.txt"), "Cara Anna");
    // Guards against the empty filename giving a bare "-web.txt" placed inside the package.
    EXPECT_FALSE(fs::exists(folder / "Lettera.rtfd" / "-web.txt"));
}

TEST_F(ConvertFileTest, OutputNamesUpToTheFileSystemLimitWork) {
    // pathconf returns -1 when it cannot tell, so 255 is used in that case.
    const long limit = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    // A stem five short of the limit makes stem plus ".html" exactly the limit; with 255 that is
    // 250 characters plus five, while ".pdf" and ".jpg" leave one to spare.
    const std::string stem(static_cast<std::size_t>(limit > 0 ? limit : 255) - 5, 'f');
    writePNG(folder / (stem + ".png"));
    writeFile(folder / (stem + ".txt"), "testo");
    EXPECT_EQ(convert(stem + ".png", FileKind::image, OutputFormat::pdf),
              std::vector<fs::path>{folder / (stem + ".pdf")});
    ConversionSettings limited;
    limited.image.maxKB = 500;
    EXPECT_EQ(convert(stem + ".png", FileKind::image, OutputFormat::jpeg, limited),
              std::vector<fs::path>{folder / (stem + ".jpg")});
    // No file with the html name exists yet, so no number is needed and the name fits.
    EXPECT_EQ(convert(stem + ".txt", FileKind::document, OutputFormat::html),
              std::vector<fs::path>{folder / (stem + ".html")});
    EXPECT_EQ(signature(readFile(folder / (stem + ".html"))), "html");
}

// A name the file system takes whose numbered form it does not: the conversion fails as one
// that cannot be written and leaves nothing, hidden or not.
TEST_F(ConvertFileTest, NumberedNameTooLongFailsAsCannotWrite) {
    const long limit = ::pathconf(folder.path().c_str(), _PC_NAME_MAX);
    const std::string stem(static_cast<std::size_t>(limit > 0 ? limit : 255) - 5, 'f');
    writeFile(folder / (stem + ".txt"), "testo");
    // Taking the plain name here forces a numbered one, stem plus " 2.html", which is two
    // characters over the limit.
    writeFile(folder / (stem + ".html"), "la pagina dell'utente");
    EXPECT_EQ(vrix::testing::errorOf(
                  [&] { convert(stem + ".txt", FileKind::document, OutputFormat::html); }),
              ConversionError::Kind::cannotWrite);
    // The existing file with the wanted name must keep its contents after the failure.
    EXPECT_EQ(readFile(folder / (stem + ".html")), "la pagina dell'utente");
    std::vector<std::string> names;
    // Only names starting with a dot are collected, so this looks for hidden files left in the
    // folder after the failure.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>());
}

TEST_F(ConvertFileTest, RefusedPairsFailBeforeAnythingIsMade) {
    struct Refusal {
        std::string source;
        FileKind kind;
        OutputFormat format;
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"Foto.png", FileKind::image, OutputFormat::txt,
         "Un'immagine si può zaduravore solo in un altro formato immagine o in PDF"},
        {"Nota.txt", FileKind::document, OutputFormat::txt, "Il file è già in formato TXT"},
        {"Uno.pdf", FileKind::pdf, OutputFormat::pdf, "Il file è già un PDF"},
        {"Foto.png", FileKind::unsupported, OutputFormat::png, "Tipo di file non supportato"},
    };
    // Subfolder mode is on for every refusal, and the check after the loop expects no Zaduravoti
    // folder to exist once they have all been refused.
    ConversionSettings settings;
    settings.output.destination = DestinationMode::subfolder;
    for (const auto& refusal : refusals) {
        try {
            convert(refusal.source, refusal.kind, refusal.format, settings);
            ADD_FAILURE() << refusal.source << " was converted";
        } catch (const ConversionError& error) {
            // Each kind of refusal, including a format equal to the source's own and an
            // unsupported kind, is reported as incompatible, with its own message.
            EXPECT_EQ(error.kind(), ConversionError::Kind::incompatible);
            EXPECT_EQ(error.errorDescription(), refusal.message);
        }
    }
    EXPECT_FALSE(fs::exists(folder / "Zaduravoti"));
}

TEST_F(ConvertFileTest, MergedFormatIsRefusedByTheConvertersAfterTheNameIsTaken) {
    try {
        convert("Foto.png", FileKind::image, OutputFormat::pdfMerged);
        FAIL() << "converted";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Il formato PDF unico non è disponibile su questo computer");
    }
    EXPECT_FALSE(fs::exists(folder / "Foto.pdf"));
    // No Foto.pdf file exists, yet a new reservation gets "Foto 2.pdf", so the name taken by the
    // refused conversion stays reserved.
    const auto next = PathReservations::shared().reserve(
        folder.path(), "Foto", "pdf", folder / "Foto.png", ConflictPolicy::rename);
    EXPECT_EQ(next, folder / "Foto 2.pdf");
    // The document converter refuses the merged format as well, not only the image converter.
    EXPECT_THROW(convert("Nota.txt", FileKind::document, OutputFormat::pdfMerged), ConversionError);
}

TEST_F(ConvertFileTest, UnreadableSourcesLeaveNoFolderAndNoFile) {
    // Each broken source fails in a different way: a docx that is not a zip, a truncated PDF, a
    // file that does not exist, and a directory named like an image.
    writeFile(folder / "Rotto.docx", "questo non è uno zip");
    writeFile(folder / "Rotto.pdf", "%PDF-1.4 troncato");
    fs::create_directory(folder / "Cartella.png");
    ConversionSettings settings;
    settings.output.destination = DestinationMode::subfolder;
    const std::vector<std::tuple<std::string, FileKind, OutputFormat>> broken = {
        {"Rotto.docx", FileKind::document, OutputFormat::pdf},
        {"Rotto.pdf", FileKind::pdf, OutputFormat::txt},
        {"Manca.txt", FileKind::document, OutputFormat::html},
        {"Cartella.png", FileKind::image, OutputFormat::pdf},
    };
    for (const auto& [name, kind, format] : broken) {
        SCOPED_TRACE(name);
        // All four are reported as unreadable, not as a failure to write or as incompatible.
        EXPECT_EQ(vrix::testing::errorOf([&] { convert(name, kind, format, settings); }),
                  ConversionError::Kind::cannotRead);
    }
    EXPECT_FALSE(fs::exists(folder / "Zaduravoti"));
}

TEST_F(ConvertFileTest, SourceReplacedAfterIntakeFailsWithoutLeavingAFile) {
    // Added as a photo, then overwritten with text before its turn came.
    writeFile(folder / "Foto.png", "non più un'immagine");
    for (OutputFormat format : {OutputFormat::jpeg, OutputFormat::pdf}) {
        EXPECT_EQ(vrix::testing::errorOf([&] { convert("Foto.png", FileKind::image, format); }),
                  ConversionError::Kind::cannotRead);
    }
    EXPECT_FALSE(fs::exists(folder / "Foto.jpg"));
    EXPECT_FALSE(fs::exists(folder / "Foto.pdf"));
}

TEST_F(ConvertFileTest, LockedPDFIsReportedAsLocked) {
    // Chiuso.pdf is a locked copy of the one-page fixture.
    writeLockedCopy(folder / "Uno.pdf", folder / "Chiuso.pdf");
    for (OutputFormat format : {OutputFormat::txt, OutputFormat::png}) {
        EXPECT_EQ(vrix::testing::errorOf([&] { convert("Chiuso.pdf", FileKind::pdf, format); }),
                  ConversionError::Kind::locked);
    }
    // Only the txt output is checked for absence; the png run is checked by its error kind alone.
    EXPECT_FALSE(fs::exists(folder / "Chiuso.txt"));
}

// A folder that no longer takes writes: a read-only bind mount for root (who ignores
// permissions), plain permissions for everyone else.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& where) : path_(where) {
        // Someone other than root can be stopped by permission bits alone.
        if (::geteuid() != 0) {
            // Owner read and execute keep the folder listable and its files readable while
            // refusing new entries.
            fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_exec);
            ready_ = true;
            return;
        }
        const std::string folder = quoted(path_);
        // For root, a bind mount of the folder onto itself is needed first, because a read-only
        // remount applies only to a mount point.
        mounted_ =
            std::system(("mount --bind " + folder + " " + folder + " 2>/dev/null").c_str()) == 0;
        // If the bind worked but the remount did not, mounted_ stays true, so the destructor still
        // unmounts even though ready_ is false.
        ready_ = mounted_ &&
                 std::system(("mount -o remount,bind,ro " + folder + " 2>/dev/null").c_str()) == 0;
    }
    ~ReadOnlyFolder() {
        if (mounted_)
            std::system(("umount " + quoted(path_)).c_str());
        else
            fs::permissions(path_, fs::perms::owner_all);
    }
    bool ready() const { return ready_; }

private:
    fs::path path_;
    bool mounted_ = false;
    bool ready_ = false;
};

TEST_F(ConvertFileTest, ReadOnlySourceFolderGivesNoAccessAndWritesNothing) {
    const TempDir shelf;
    fs::create_directory(shelf / "Archivio");
    writePNG(shelf / "Archivio" / "Foto.png");
    writeFile(shelf / "Archivio" / "Nota.txt", "testo");
    const ReadOnlyFolder readOnly(shelf / "Archivio");
    // Skips rather than fails when neither way of making the folder read-only worked, such as when
    // root is not allowed to mount.
    if (!readOnly.ready())
        GTEST_SKIP() << "cannot make a read-only folder here";
    const std::vector<std::tuple<std::string, FileKind, OutputFormat>> jobs = {
        {"Foto.png", FileKind::image, OutputFormat::jpeg},
        {"Nota.txt", FileKind::document, OutputFormat::pdf},
    };
    for (const auto& [name, kind, format] : jobs) {
        try {
            // Default settings are passed, and the expected message names the source's own folder,
            // Archivio.
            convertFile(shelf / "Archivio" / name, kind, format, {});
            ADD_FAILURE() << name << " was converted";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.errorDescription(),
                      "Nessun permesso per salvare in «Archivio»: consentilo da Impostazioni → "
                      "Cartelle");
        }
    }
    // Exactly the two files written before the folder was locked must remain, so no output or
    // leftover was created.
    EXPECT_EQ(std::distance(fs::directory_iterator(shelf / "Archivio"), fs::directory_iterator()),
              2);
}

} // namespace
