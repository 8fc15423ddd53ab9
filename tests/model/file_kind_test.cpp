/*
 * Tests how files are classified by name and which output formats each kind may take.
 * lowercaseExtension takes the text after the last dot of the last component. fileKind checks
 * fixed document sets before a type table, knows image names the table lacks, lets video and audio
 * win where the table is ambiguous, and keeps SVG unsupported. isPackage is tried on real folders
 * made in the temporary directory, and the second half drives unavailableReason through tables of
 * expected refusals.
 */
#include "model/file_kind.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vrix {
namespace {

namespace fs = std::filesystem;

// A trailing separator is dropped before the last component is taken, and a leading dot alone
// gives no extension. Lowering follows full Unicode rules, so ΣΊΣ becomes σίς with a final sigma.
TEST(LowercaseExtension, TextAfterTheLastDotOfTheLastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"/photos/photo.JPG", "jpg"},
        {"archive.tar.GZ", "gz"},
        {"/a.dir/README", ""}, // the dot is in a folder name
        {"/tmp/noextension", ""},
        {"/tmp/trailing.", ""},  // a name ending in a dot has no extension
        {"/home/u/.bashrc", ""}, // a leading dot marks a hidden name, not an extension
        {"/home/u/.config.json", "json"},
        {"/tmp/photo.jpg/", "jpg"}, // trailing separators do not end the name
        {"/tmp/ÉTÉ.ÀÈÌ", "àèì"},    // Unicode letters are lowered too
        {"/tmp/x.ΣΊΣ", "σίς"},      // full Unicode rules, final sigma included
        {"", ""},
        {"/", ""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(lowercaseExtension(path), extension) << path;
}

// A name that is not valid UTF-8 still gets its ASCII letters lowered, while the stray byte is
// kept unchanged.
TEST(LowercaseExtension, NonUtf8NamesLowerOnlyAscii) {
    const std::string name = std::string("/tmp/x.J\xff") + "PG";
    EXPECT_EQ(lowercaseExtension(name), std::string("j\xff") + "pg");
}

// None of these paths exists, so the kind comes from the name alone.
TEST(FileKind, DetectedFromTheNameAlone) {
    const std::pair<const char*, FileKind> cases[] = {
        // Fixed sets first, whatever the type table says.
        {"notes.md", FileKind::document},
        {"notes.MARKDOWN", FileKind::document},
        {"notes.mkd", FileKind::document},
        {"page.html", FileKind::document},
        {"page.htm", FileKind::document},
        {"letter.rtfd", FileKind::document},
        {"letter.doc", FileKind::document},
        {"letter.DOCX", FileKind::document},
        {"letter.odt", FileKind::document},
        {"saved.webarchive", FileKind::document},
        // Extra image names the type table does not know.
        {"photo.jfif", FileKind::image},
        {"photo.jpe", FileKind::image},
        {"photo.pjpeg", FileKind::image},
        {"photo.hif", FileKind::image},
        // Through the type table.
        {"photo.jpg", FileKind::image},
        {"photo.JPG", FileKind::image},
        {"photo.heic", FileKind::image},
        {"photo.png", FileKind::image},
        {"photo.tif", FileKind::image},
        {"photo.webp", FileKind::image},
        {"readme.txt", FileKind::document},
        {"data.json", FileKind::document},
        {"main.cpp", FileKind::document},
        {"script.py", FileKind::document},
        {"table.csv", FileKind::document},
        {"paper.pdf", FileKind::pdf},
        {"paper.PDF", FileKind::pdf},
        {"clip.mov", FileKind::video},
        {"clip.mp4", FileKind::video},
        {"clip.mkv", FileKind::video},
        {"song.mp3", FileKind::audio},
        {"song.m4a", FileKind::audio},
        {"song.wav", FileKind::audio},
        {"song.flac", FileKind::audio},
        // SVG is an image type but never rasterised here, compressed or not.
        {"drawing.svg", FileKind::unsupported},
        {"drawing.SVG", FileKind::unsupported},
        {"drawing.svgz", FileKind::unsupported},
        {"bundle.zip", FileKind::unsupported},
        {"sheet.xls", FileKind::unsupported},
        {"unknown.qqqzzz", FileKind::unsupported},
        {"Makefile", FileKind::unsupported},
        {"/home/u/.bashrc", FileKind::unsupported},
        {"trailing.", FileKind::unsupported},
    };
    // Hidden names and names ending in a dot give an empty extension and so come out unsupported.
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(fileKind(path), kind) << path;
}

// These names have type-table entries that are shared, inherited or absent, and video and audio
// must still win. Subtitles and playlists, whose media match weighs less, stay documents.
TEST(FileKind, VideoAndAudioWinWhereTheTypeTableIsAmbiguous) {
    const std::pair<const char*, FileKind> cases[] = {
        // Video containers and streams.
        {"clip.mp4", FileKind::video},
        {"clip.m4v", FileKind::video},
        {"clip.mov", FileKind::video},
        {"clip.qt", FileKind::video},
        {"clip.avi", FileKind::video},
        {"clip.mkv", FileKind::video},
        {"clip.webm", FileKind::video},
        {"clip.wmv", FileKind::video},
        {"clip.flv", FileKind::video},
        {"clip.mpg", FileKind::video},
        {"clip.mpeg", FileKind::video},
        {"clip.vob", FileKind::video},
        {"clip.3gp", FileKind::video},
        {"clip.3g2", FileKind::video},
        {"clip.ogv", FileKind::video},
        {"clip.dv", FileKind::video},
        {"clip.mts", FileKind::video},
        {"clip.m2ts", FileKind::video},
        {"clip.TS", FileKind::video}, // also a Qt translation file in the type table
        {"clip.ts", FileKind::video},
        {"clip.mpl", FileKind::video},   // also MPL2 subtitles in the type table
        {"clip.mjpeg", FileKind::video}, // video/x-mjpeg descends from image/jpeg there
        {"clip.m2v", FileKind::video},   // MPEG-2 video, not in the type table
        // Audio.
        {"song.mp3", FileKind::audio},
        {"song.m4a", FileKind::audio},
        {"song.m4b", FileKind::audio},
        {"song.m4r", FileKind::audio}, // audio/x-m4r descends from video/mp4 there
        {"song.aac", FileKind::audio},
        {"song.ac3", FileKind::audio},
        {"song.flac", FileKind::audio},
        {"song.wav", FileKind::audio},
        {"song.aif", FileKind::audio},
        {"song.aiff", FileKind::audio},
        {"song.aifc", FileKind::audio},
        {"song.au", FileKind::audio},
        {"song.ogg", FileKind::audio}, // audio/ogg and video/ogg: the table's own pick
        {"song.oga", FileKind::audio},
        {"song.opus", FileKind::audio},
        {"song.wma", FileKind::audio},
        {"song.mka", FileKind::audio},
        {"song.amr", FileKind::audio},
        {"song.mid", FileKind::audio},
        {"song.mp2", FileKind::audio}, // audio/mp2 and video/mpeg: the table's own pick
        {"song.caf", FileKind::audio}, // Core Audio Format, not in the type table
        {"song.CAF", FileKind::audio},
        {"song.wave", FileKind::audio},
        {"song.bwf", FileKind::audio},
        {"song.eac3", FileKind::audio},
        {"song.psf", FileKind::audio}, // also a console font in the type table
        // A media type of lower weight does not win: subtitles and playlists stay text.
        {"subtitles.ass", FileKind::document},
        {"list.m3u", FileKind::document},
        {"list.m3u8", FileKind::document},
    };
    // Comparing raw values makes a failure print readable names rather than enum numbers.
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(rawValue(fileKind(path)), rawValue(kind)) << path;
}

TEST(IsPackage, FoldersWithAPackageExtensionOnly) {
    // The process id in the folder name keeps parallel runs apart, and removing the folder first
    // clears leftovers of a run that stopped early.
    const fs::path dir = fs::temp_directory_path() / ("vrix-package-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    for (const char* folder :
         {"Lettera.rtfd", "LETTERA.RTFD", "Strumento.app", "Foto.jpg", "Cartella", "Testo.rtf"})
        fs::create_directories(dir / folder);
    // The stream is a temporary that is written and closed by the end of the statement, so a plain
    // file named like a package exists before the checks.
    std::ofstream(dir / "Finto.rtfd") << "a file, not a folder";
    // The extension test ignores case and a trailing separator, but the path must be an existing
    // folder. A plain file or a missing path is not a package.
    const std::pair<fs::path, bool> cases[] = {
        {dir / "Lettera.rtfd", true},
        {dir / "LETTERA.RTFD", true},
        {fs::path((dir / "Lettera.rtfd").string() + "/"), true}, // named with a trailing "/"
        {dir / "Strumento.app", true},
        {dir / "Finto.rtfd", false}, // a plain file
        {dir / "Foto.jpg", false},   // a folder, but not a package extension
        {dir / "Cartella", false},
        {dir / "Testo.rtf", false},
        {dir / "Assente.rtfd", false}, // nothing there
    };
    for (const auto& [path, package] : cases)
        EXPECT_EQ(isPackage(path), package) << path;
    // The folder is removed again so the temporary directory is left as found. Failed EXPECTs do
    // not stop the test before this line.
    fs::remove_all(dir);
}

TEST(FileKind, OnlyTheExtensionIsLookedUp) {
    // The whole name would match a more specific glob; the extension alone decides.
    EXPECT_EQ(fileKind("/src/CMakeLists.txt"), FileKind::document);
    // Only the last extension, gz, is looked up, and it yields unsupported.
    EXPECT_EQ(fileKind("/backup/site.tar.gz"), FileKind::unsupported);
    // A folder named like a PDF holding an image.
    EXPECT_EQ(fileKind("/scans.pdf/page.png"), FileKind::image);
}

TEST(FileKind, SafeFromManyThreadsAtOnce) {
    const std::pair<const char*, FileKind> cases[] = {
        {"a.jpg", FileKind::image},   {"b.txt", FileKind::document},
        {"c.pdf", FileKind::pdf},     {"d.mov", FileKind::video},
        {"e.mp3", FileKind::audio},   {"f.svg", FileKind::unsupported},
        {"g.md", FileKind::document}, {"h.jfif", FileKind::image},
    };
    // Eight threads each classify the eight names 200 times. Each thread counts into its own slot
    // of mismatches, so no two threads write the same counter.
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                for (const auto& [path, kind] : cases)
                    if (fileKind(path) != kind)
                        ++mismatches[static_cast<std::size_t>(t)];
        });
    // The threads are joined before the counts are read, so every increment is visible.
    for (std::thread& thread : threads)
        thread.join();
    for (int count : mismatches)
        EXPECT_EQ(count, 0);
}

TEST(FileKind, ExtensionSets) {
    // The fixed sets are compared whole, so adding or removing an extension must be mirrored here.
    EXPECT_EQ(documentExtensions(), (std::set<std::string>{"rtf", "rtfd", "doc", "docx", "odt",
                                                           "html", "htm", "webarchive"}));
    EXPECT_EQ(markdownExtensions(), (std::set<std::string>{"md", "markdown", "mdown", "mkd"}));
    // Raw values match exactly, so a capitalised name is not a kind.
    EXPECT_EQ(fromRawValue<FileKind>("unsupported"), FileKind::unsupported);
    EXPECT_FALSE(fromRawValue<FileKind>("Image").has_value());
}

// --- the compatibility rule ---

constexpr const char* imageOnly =
    "Un'immagine si può zaduravore solo in un altro formato immagine o in PDF";
// Reasons are compared as whole strings, so their wording must match the rule exactly.
constexpr const char* imageNoMedia = "Un'immagine non si può zaduravore in audio o video";
constexpr const char* documentNoImage = "Un documento non si può zaduravore in immagine";
constexpr const char* documentNoMedia = "Un documento non si può zaduravore in audio o video";
constexpr const char* alreadyPdf = "Il file è già un PDF";
constexpr const char* pdfTargets =
    "Da un PDF si possono ottenere immagini, testo (TXT) o un PDF unico";
constexpr const char* pdfNoMedia = "Un PDF non si può zaduravore in audio o video";
constexpr const char* videoOnly = "Un video si può zaduravore solo in video, GIF animata o audio";
constexpr const char* audioOnly = "Un file audio si può zaduravore solo in un altro formato audio";
constexpr const char* unsupported = "Tipo di file non supportato";

// Expected reason per kind for each of the 18 formats in declaration order; "" means allowed.
struct KindRow {
    FileKind kind;
    const char* path;
    // The size-limit state handed to the rule for the whole row.
    bool sizeLimit;
    std::array<const char*, 18> reasons;
};

// Reading the rows by position: images are accepted at 0–7 and refused at 8–11, documents are
// refused at 0–5 and accepted at 6–11, video is accepted only at 12–17 and audio only at 15–17.
// The two PDF rows differ at index 6 alone, where the already-a-PDF refusal is lifted when a size
// limit is active.
const KindRow kindRows[] = {
    {FileKind::image,
     "/p/photo.jpg",
     false,
     {"", "", "", "", "", "", "", "", imageOnly, imageOnly, imageOnly, imageOnly, imageNoMedia,
      imageNoMedia, imageNoMedia, imageNoMedia, imageNoMedia, imageNoMedia}},
    {FileKind::document,
     "/p/letter.odt",
     false,
     {documentNoImage, documentNoImage, documentNoImage, documentNoImage, documentNoImage,
      documentNoImage, "", "", "", "", "", "", documentNoMedia, documentNoMedia, documentNoMedia,
      documentNoMedia, documentNoMedia, documentNoMedia}},
    {FileKind::pdf,
     "/p/paper.pdf",
     false,
     {"", "", "", "", "", "", alreadyPdf, "", "", pdfTargets, pdfTargets, pdfTargets, pdfNoMedia,
      pdfNoMedia, pdfNoMedia, pdfNoMedia, pdfNoMedia, pdfNoMedia}},
    {FileKind::pdf,
     "/p/paper.pdf",
     true,
     {"", "", "", "", "", "", "", "", "", pdfTargets, pdfTargets, pdfTargets, pdfNoMedia,
      pdfNoMedia, pdfNoMedia, pdfNoMedia, pdfNoMedia, pdfNoMedia}},
    {FileKind::video,
     "/p/clip.mov",
     false,
     {videoOnly, videoOnly, videoOnly, videoOnly, videoOnly, videoOnly, videoOnly, videoOnly,
      videoOnly, videoOnly, videoOnly, videoOnly, "", "", "", "", "", ""}},
    {FileKind::audio,
     "/p/song.mp3",
     true,
     {audioOnly, audioOnly, audioOnly, audioOnly, audioOnly, audioOnly, audioOnly, audioOnly,
      audioOnly, audioOnly, audioOnly, audioOnly, audioOnly, audioOnly, audioOnly, "", "", ""}},
    {FileKind::unsupported,
     "/p/bundle.zip",
     true,
     {unsupported, unsupported, unsupported, unsupported, unsupported, unsupported, unsupported,
      unsupported, unsupported, unsupported, unsupported, unsupported, unsupported, unsupported,
      unsupported, unsupported, unsupported, unsupported}},
};

// For an allowed pair, the streamed *reason is evaluated only if the expectation fails, that is
// when a reason is present, so the message shows the unexpected refusal.
TEST(CompatibilityRule, EveryKindAgainstEveryFormat) {
    const auto formats = allCases<OutputFormat>();
    for (const KindRow& row : kindRows)
        for (std::size_t i = 0; i < formats.size(); ++i) {
            SCOPED_TRACE(std::string(rawValue(row.kind)) + " -> " +
                         std::string(rawValue(formats[i])) +
                         (row.sizeLimit ? " with a size limit" : ""));
            // The row's kind is passed as given rather than derived from the sample path.
            const auto reason = unavailableReason(formats[i], row.path, row.sizeLimit, row.kind);
            if (std::string_view(row.reasons[i]).empty())
                EXPECT_FALSE(reason.has_value()) << *reason;
            else
                EXPECT_EQ(reason, row.reasons[i]);
        }
}

// A document already in the requested format is refused. The match is by extension, ignores case,
// and counts text as TXT and htm as HTML. Related but different extensions such as rtfd to RTF,
// doc to DOCX or md to HTML pass, as do both PDF targets.
TEST(CompatibilityRule, DocumentAlreadyInTheTargetFormat) {
    struct Case {
        const char* path;
        OutputFormat format;
        const char* reason; // "" when allowed
    };
    const Case cases[] = {
        {"/d/a.txt", OutputFormat::txt, "Il file è già in formato TXT"},
        {"/d/a.text", OutputFormat::txt, "Il file è già in formato TXT"},
        {"/d/a.TXT", OutputFormat::txt, "Il file è già in formato TXT"},
        {"/d/a.rtf", OutputFormat::rtf, "Il file è già in formato RTF"},
        {"/d/a.Docx", OutputFormat::docx, "Il file è già in formato DOCX"},
        {"/d/a.html", OutputFormat::html, "Il file è già in formato HTML"},
        {"/d/a.htm", OutputFormat::html, "Il file è già in formato HTML"},
        {"/d/a.rtfd", OutputFormat::rtf, ""},
        {"/d/a.odt", OutputFormat::rtf, ""},
        {"/d/a.webarchive", OutputFormat::html, ""},
        {"/d/a.md", OutputFormat::html, ""},
        {"/d/a.doc", OutputFormat::docx, ""},
        {"/d/a.txt", OutputFormat::docx, ""},
        {"/d/a.html", OutputFormat::txt, ""},
        {"/d/a.txt", OutputFormat::pdf, ""},
        {"/d/a.txt", OutputFormat::pdfMerged, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " -> " + std::string(rawValue(c.format)));
        // The size limit is off and the kind is fixed to document, so only the extension and
        // format vary between cases.
        const auto reason = unavailableReason(c.format, c.path, false, FileKind::document);
        if (std::string_view(c.reason).empty())
            EXPECT_FALSE(reason.has_value());
        else
            EXPECT_EQ(reason, c.reason);
    }
}

} // namespace
} // namespace vrix
