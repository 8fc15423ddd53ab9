/*
 * Tests cleanCopy, which writes a file or package folder into a target folder, and
 * imageNeedsCleaning, which decides whether a picture carries data that must be stripped. Test
 * pictures are made with libvips, metadata is added with Exiv2, and metadataOf reads back what
 * survived. The checks cover where each copy lands: the same name in another folder, or a number
 * such as " 2" beside a taken name. Photos must lose location, IPTC and XMP and come out upright,
 * while other files are copied byte for byte. Each tested failure must map to a ConversionError
 * kind and leave no file, hidden file or listed staging entry behind. Death tests run copies in
 * child processes under a file-size limit or with dropped ids.
 */
#include "engine/clean_copy.h"
#include "engine/conversion_error.h"
#include "platform/lifetime/staging_registry.h"
#include "platform/lifetime/stop_signal.h"
#include "support/conversion_errors.h"
#include "support/pdf_fixtures.h"

#include <csignal>
#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vips/vips8>

namespace vrix {
namespace {

using namespace vrix::fixtures;
using vips::VImage;

// A 60 x 40 picture, brighter on the left, saved in the format of the file's extension.
void writePicture(const fs::path& file) {
    // Libvips is started before each picture is written; FAIL only returns from this helper, so
    // the calling test goes on after marking the failure.
    if (VIPS_INIT("clean_copy_test") != 0) {
        FAIL() << "vips";
    }
    // xyz gives each pixel its coordinates and band 0 is x, so linear(-3, 200) runs from 200 at x
    // = 0 down to 200 - 3 * 59 = 23 at x = 59, which fits in 8 bits.
    VImage picture =
        VImage::xyz(60, 40).extract_band(0).linear(-3.0, 200.0).cast(VIPS_FORMAT_UCHAR);
    // The third band is half the first, so the left edge is (200, 200, 100); three bands make an
    // RGB picture.
    picture = VImage::bandjoin(std::vector<VImage>{picture, picture, picture / 2});
    // Stripping keeps libvips from writing metadata of its own, so the only metadata a test file
    // carries is what addMetadata adds.
    picture.write_to_file(file.c_str(), VImage::option()->set("strip", true));
}

// Reads the existing metadata first so the edit adds to it instead of replacing it, then writes
// the file in place.
void addMetadata(const fs::path& file, const std::function<void(Exiv2::Image&)>& edit) {
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

// What metadata a file still carries; an orientation of 0 means the file has no Orientation tag.
struct Found {
    bool exif = false;
    bool gps = false;
    bool iptc = false;
    bool xmp = false;
    long orientation = 0;
};

Found metadataOf(const fs::path& file) {
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    Found found;
    for (const auto& datum : image->exifData()) {
        const std::string key = datum.key();
        // Orientation is kept apart from the other Exif data so that an upright value left in a
        // copy does not count as leftover Exif.
        if (key == "Exif.Image.Orientation") {
            found.orientation = datum.toLong();
        } else if (key.rfind("Exif.GPSInfo.", 0) == 0) {
            found.gps = true;
        } else {
            found.exif = true;
        }
    }
    found.iptc = !image->iptcData().empty();
    // XMP counts as present either as parsed entries or as a raw packet.
    found.xmp = !image->xmpData().empty() || !image->xmpPacket().empty();
    return found;
}

TEST(CleanCopy, PhotoWithLocationIsReencodedBesideItselfWithoutMetadata) {
    TempDir dir;
    writePicture(dir / "Foto.jpg");
    addMetadata(dir / "Foto.jpg", [](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Make"] = "Nikon";
        image.exifData()["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
        image.exifData()["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        image.exifData()["Exif.GPSInfo.GPSLatitude"] = "45/1 28/1 0/1";
        image.iptcData()["Iptc.Application2.City"] = "Milano";
        image.xmpData()["Xmp.dc.creator"] = "Mario Rossi";
    });
    ASSERT_TRUE(metadataOf(dir / "Foto.jpg").gps);
    const std::string before = readFile(dir / "Foto.jpg");

    // The target folder is the source's own folder, so the plain name is taken and the copy must
    // become "Foto 2.jpg" while the source stays byte for byte as it was.
    const fs::path out = cleanCopy(dir / "Foto.jpg", dir.path());
    EXPECT_EQ(out, dir / "Foto 2.jpg");
    EXPECT_EQ(readFile(dir / "Foto.jpg"), before);
    const Found found = metadataOf(out);
    EXPECT_FALSE(found.gps);
    EXPECT_FALSE(found.iptc);
    EXPECT_FALSE(found.xmp);
    // Either no Orientation tag (0) or the upright value 1 is accepted.
    EXPECT_LE(found.orientation, 1);
    const VImage copy = VImage::new_from_file(out.c_str());
    EXPECT_EQ(copy.width(), 60);
    EXPECT_EQ(copy.height(), 40);
}

TEST(CleanCopy, SidewaysPhotoComesOutUpright) {
    TempDir dir;
    writePicture(dir / "Ruotata.jpg");
    addMetadata(dir / "Ruotata.jpg", [](Exiv2::Image& image) {
        // Exif orientation 6 asks a viewer to turn the picture a quarter turn; the copy must hold
        // the turned pixels instead.
        image.exifData()["Exif.Image.Orientation"] = uint16_t(6);
    });
    // A sideways orientation alone is enough to need cleaning.
    EXPECT_TRUE(imageNeedsCleaning(dir / "Ruotata.jpg"));
    fs::create_directories(dir / "out");
    const fs::path out = cleanCopy(dir / "Ruotata.jpg", dir / "out");
    // Into a different, empty folder the source's name is kept.
    EXPECT_EQ(out, dir / "out" / "Ruotata.jpg");
    const VImage copy = VImage::new_from_file(out.c_str());
    EXPECT_EQ(copy.width(), 40);
    // The 60 x 40 source comes out 40 wide and 60 high.
    EXPECT_EQ(copy.height(), 60);
    EXPECT_LE(metadataOf(out).orientation, 1);
}

TEST(CleanCopy, WhatNeedsCleaning) {
    TempDir dir;
    struct Case {
        std::string name;
        std::function<void(Exiv2::Image&)> edit;
        bool expected;
    };
    // Tags that only describe the pixels (size, colour space, upright orientation) need no
    // cleaning; any camera, software, exposure, IPTC or XMP datum does.
    const Case cases[] = {
        {"plain.png", nullptr, false},
        {"plain.jpg", nullptr, false},
        {"sizes.jpg",
         [](Exiv2::Image& image) {
             image.exifData()["Exif.Photo.PixelXDimension"] = uint32_t(60);
             image.exifData()["Exif.Photo.PixelYDimension"] = uint32_t(40);
             image.exifData()["Exif.Photo.ColorSpace"] = uint16_t(1);
             image.exifData()["Exif.Image.Orientation"] = uint16_t(1);
         },
         false},
        {"camera.jpg", [](Exiv2::Image& image) { image.exifData()["Exif.Image.Model"] = "X100"; },
         true},
        {"software.jpg",
         [](Exiv2::Image& image) { image.exifData()["Exif.Image.Software"] = "Editor 1.0"; }, true},
        {"exposure.jpg",
         [](Exiv2::Image& image) { image.exifData()["Exif.Photo.ExposureTime"] = "1/60"; }, true},
        {"iptc.jpg",
         [](Exiv2::Image& image) { image.iptcData()["Iptc.Application2.Byline"] = "Mario"; }, true},
        {"xmp.jpg", [](Exiv2::Image& image) { image.xmpData()["Xmp.dc.creator"] = "Mario"; }, true},
    };
    for (const auto& c : cases) {
        writePicture(dir / c.name);
        if (c.edit) {
            addMetadata(dir / c.name, c.edit);
        }
        EXPECT_EQ(imageNeedsCleaning(dir / c.name), c.expected) << c.name;
    }
    // A .jpg whose bytes cannot be parsed counts as needing cleaning rather than being copied as
    // it is.
    writeFile(dir / "broken.jpg", "not an image");
    EXPECT_TRUE(imageNeedsCleaning(dir / "broken.jpg"));
    // Unreadable properties send it to the re-encode, which cannot decode it.
    EXPECT_EQ(vrix::testing::errorOf([&] { cleanCopy(dir / "broken.jpg", dir / "out"); }),
              ConversionError::Kind::cannotRead);
    // The failure leaves nothing at the target name.
    EXPECT_FALSE(fs::exists(dir / "out" / "broken.jpg"));
}

TEST(CleanCopy, FilesWithNothingToRemoveAreCopiedByteForByte) {
    TempDir dir;
    writePicture(dir / "Schermata.png");
    // The string holds embedded zero bytes, so its length comes from sizeof minus the terminating
    // zero, not from strlen.
    static constexpr char document[] = "PK\3\4 not really a document\0\1\2";
    writeFile(dir / "Lettera.docx", std::string(document, sizeof document - 1));
    writeFile(dir / "Notes", "no extension");
    // A stripped PNG, a non-image document and a name without extension are each expected
    // unchanged under the same name.
    for (const char* name : {"Schermata.png", "Lettera.docx", "Notes"}) {
        const fs::path out = cleanCopy(dir / name, dir / "copie");
        EXPECT_EQ(out, dir / "copie" / name);
        EXPECT_EQ(readFile(out), readFile(dir / name)) << name;
    }
    // Without an extension the number is added to the whole name.
    EXPECT_EQ(cleanCopy(dir / "Notes", dir.path()), dir / "Notes 2");
}

TEST(CleanCopy, PdfLosesItsDocumentAttributes) {
    TempDir dir;
    FixturePage page;
    page.texts.push_back({"Contenuto", 72, 100, 20});
    writeFile(dir / "Doc.pdf",
              editPdf(makePdf({page}), [](QPDF& pdf) { addDocumentAttributes(pdf); }));
    const fs::path out = cleanCopy(dir / "Doc.pdf", dir / "pulito");
    EXPECT_EQ(out, dir / "pulito" / "Doc.pdf");
    // pdfinfo must show no Title, Author or Producer line and no metadata stream, while pdftotext
    // still finds the page text.
    const std::string info = commandOutput("pdfinfo " + quoted(out) + " 2>/dev/null");
    EXPECT_EQ(info.find("Title:"), std::string::npos) << info;
    EXPECT_EQ(info.find("Author:"), std::string::npos) << info;
    EXPECT_EQ(info.find("Producer:"), std::string::npos) << info;
    EXPECT_EQ(info.find("Metadata Stream: yes"), std::string::npos) << info;
    EXPECT_NE(pdftotext(out).find("Contenuto"), std::string::npos);

    // A PDF with user and owner passwords must fail as locked, and a .pdf that is not a PDF as
    // unreadable.
    ASSERT_TRUE(encrypt(dir / "Doc.pdf", dir / "Chiuso.pdf", "user", "owner"));
    writeFile(dir / "Finto.pdf", "not a pdf");
    using Kind = ConversionError::Kind;
    EXPECT_EQ(vrix::testing::errorOf([&] { cleanCopy(dir / "Chiuso.pdf", dir / "pulito"); }),
              Kind::locked);
    EXPECT_EQ(vrix::testing::errorOf([&] { cleanCopy(dir / "Finto.pdf", dir / "pulito"); }),
              Kind::cannotRead);
    // A failed copy leaves no claimed name behind.
    EXPECT_FALSE(fs::exists(dir / "pulito" / "Chiuso.pdf"));
    EXPECT_FALSE(fs::exists(dir / "pulito" / "Finto.pdf"));
}

TEST(CleanCopy, NumbersPastTakenNames) {
    TempDir dir;
    fs::create_directories(dir / "src");
    writeFile(dir / "src" / "Foto.txt", "nuovo");
    // The plain name and numbers 2 and 3 are taken in the target, so the copy takes the first free
    // number, 4, and overwrites none of them.
    for (const char* taken : {"Foto.txt", "Foto 2.txt", "Foto 3.txt"}) {
        writeFile(dir / taken, "vecchio");
    }
    const fs::path out = cleanCopy(dir / "src" / "Foto.txt", dir.path());
    EXPECT_EQ(out, dir / "Foto 4.txt");
    EXPECT_EQ(readFile(dir / "Foto.txt"), "vecchio");
    EXPECT_EQ(readFile(out), "nuovo");
}

// Twelve threads copy same-named sources into one folder at once; each must get its own name and
// its own content.
TEST(CleanCopy, ConcurrentCopiesOfEquallyNamedSourcesNeverShareAName) {
    TempDir dir;
    constexpr int count = 12;
    for (int i = 0; i < count; ++i) {
        fs::create_directories(dir / ("src" + std::to_string(i)));
        writeFile(dir / ("src" + std::to_string(i)) / "Foto.txt", "copia " + std::to_string(i));
    }
    std::vector<fs::path> outputs(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // Each thread writes only its own slot of outputs, which was sized beforehand so no thread
        // reallocates it.
        threads.emplace_back([&, i] {
            outputs[i] = cleanCopy(dir / ("src" + std::to_string(i)) / "Foto.txt", dir / "out");
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Twelve distinct names that include the plain name and "Foto 12.txt" can only be the plain
    // name plus numbers 2 to 12, so no number was skipped.
    std::set<fs::path> distinct(outputs.begin(), outputs.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(readFile(outputs[i]), "copia " + std::to_string(i));
    }
    EXPECT_TRUE(distinct.count(dir / "out" / "Foto.txt"));
    EXPECT_TRUE(distinct.count(dir / "out" / ("Foto " + std::to_string(count) + ".txt")));
}

// An RTFD document: a folder holding TXT.rtf and its pictures.
void writeRtfd(const fs::path& package) {
    fs::create_directories(package / "Immagini");
    writeFile(package / "TXT.rtf", R"({\rtf1\ansi Ciao {\b mondo}})");
    writeFile(package / "Immagini" / "foto.png", "png bytes");
}

// directory_iterator also lists names starting with a dot, so hidden staging files are counted
// too.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(CleanCopy, PackageFolderIsCopiedWhole) {
    TempDir dir;
    writeRtfd(dir / "Lettera.rtfd");
    const fs::path out = cleanCopy(dir / "Lettera.rtfd", dir / "pulite");
    EXPECT_EQ(out, dir / "pulite" / "Lettera.rtfd");
    ASSERT_TRUE(fs::is_directory(out));
    EXPECT_EQ(readFile(out / "TXT.rtf"), readFile(dir / "Lettera.rtfd" / "TXT.rtf"));
    EXPECT_EQ(readFile(out / "Immagini" / "foto.png"), "png bytes");
    // A single entry means no staging file remains beside the copy.
    EXPECT_EQ(entriesIn(dir / "pulite"), 1u); // nothing hidden left beside it

    // Into its own folder the copy is numbered beside the source.
    EXPECT_EQ(cleanCopy(dir / "Lettera.rtfd", dir.path()), dir / "Lettera 2.rtfd");
    EXPECT_EQ(readFile(dir / "Lettera 2.rtfd" / "TXT.rtf"),
              readFile(dir / "Lettera.rtfd" / "TXT.rtf"));
}

TEST(CleanCopy, SourceNamedWithATrailingSlashIsNamedAndPlacedLikeWithout) {
    TempDir dir;
    writeRtfd(dir / "Lettera.rtfd");
    // A trailing slash gives std::filesystem an empty filename(), yet the copy must take the
    // package's name and be placed beside it.
    const fs::path slashed = (dir / "Lettera.rtfd").string() + "/";
    EXPECT_EQ(cleanCopy(slashed, dir / "pulite"), dir / "pulite" / "Lettera.rtfd");
    EXPECT_EQ(cleanCopy(slashed, dir.path()), dir / "Lettera 2.rtfd");
    EXPECT_EQ(cleanCopy(fs::path((dir / "Lettera.rtfd").string() + "//"), dir.path()),
              dir / "Lettera 3.rtfd");
    // The source still holds only TXT.rtf and Immagini, so no copy went inside it.
    EXPECT_EQ(entriesIn(dir / "Lettera.rtfd"), 2u); // nothing was written inside the source
    EXPECT_EQ(readFile(dir / "Lettera 3.rtfd" / "Immagini" / "foto.png"), "png bytes");
}

TEST(CleanCopy, PackageThatCannotBeCopiedLeavesNothingBehind) {
    TempDir dir;
    writeRtfd(dir / "Lettera.rtfd");
    // A pipe inside the package: the file system copy refuses it.
    ASSERT_EQ(::mkfifo((dir / "Lettera.rtfd" / "tubo").c_str(), 0600), 0);
    fs::create_directories(dir / "pulite");
    EXPECT_EQ(vrix::testing::errorOf([&] { cleanCopy(dir / "Lettera.rtfd", dir / "pulite"); }),
              ConversionError::Kind::cannotWrite);
    // No part of the failed copy, hidden or not, is left in the target.
    EXPECT_EQ(entriesIn(dir / "pulite"), 0u);
}

TEST(CleanCopy, NamesUpToTheFileSystemLimitWork) {
    TempDir dir;
    const long limit = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when the limit is unknown, and 255 is used instead.
    const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    // With 255 this is 250 letters plus ".docx", exactly the longest name allowed.
    const std::string name = std::string(longest - 5, 'n') + ".docx";
    fs::create_directories(dir / "src");
    writeFile(dir / "src" / name, "documento");
    EXPECT_EQ(cleanCopy(dir / "src" / name, dir / "out"), dir / "out" / name);
    EXPECT_EQ(readFile(dir / "out" / name), "documento");
    const std::string package = std::string(longest - 5, 'p') + ".rtfd";
    writeRtfd(dir / "src" / package);
    EXPECT_EQ(cleanCopy(dir / "src" / package, dir / "out"), dir / "out" / package);
    EXPECT_EQ(readFile(dir / "out" / package / "Immagini" / "foto.png"), "png bytes");
    // Two entries: the file and the package, with no leftover staging.
    EXPECT_EQ(entriesIn(dir / "out"), 2u);
}

// A source removed after it was listed: the copy fails as unreadable and leaves nothing.
TEST(CleanCopy, SourceThatIsGoneFailsAsCannotRead) {
    TempDir dir;
    fs::create_directories(dir / "pulite");
    // Neither the file nor the package exists, and both must fail as unreadable.
    for (const char* name : {"Sparito.txt", "Sparito.rtfd"})
        EXPECT_EQ(vrix::testing::errorOf([&] { cleanCopy(dir / name, dir / "pulite"); }),
                  ConversionError::Kind::cannotRead)
            << name;
    EXPECT_EQ(entriesIn(dir / "pulite"), 0u);
}

// A name the file system takes whose numbered form it does not: the copy fails as one that
// cannot be written, and leaves nothing, hidden or not.
TEST(CleanCopy, NumberedNameTooLongFailsAsCannotWrite) {
    TempDir dir;
    const long limit = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : 255;
    for (const std::string extension : {".docx", ".rtfd"}) {
        // The name is one character under the limit, so it fits; with 255 it is 254 characters,
        // and the numbered form adds " 2" to reach 256.
        const std::string name = std::string(longest - 1 - extension.size(), 'n') + extension;
        fs::create_directories(dir / "src");
        if (extension == ".rtfd")
            writeRtfd(dir / "src" / name);
        else
            writeFile(dir / "src" / name, "documento");
        // Into its own folder: the name is the source's, so the copy takes "<name> 2".
        EXPECT_EQ(vrix::testing::errorOf([&] { cleanCopy(dir / "src" / name, dir / "src"); }),
                  ConversionError::Kind::cannotWrite)
            << extension;
        // Only the source remains in src after the failed copy.
        EXPECT_EQ(entriesIn(dir / "src"), 1u) << extension;
        // src is emptied so the next extension starts from the same state.
        fs::remove_all(dir / "src");
    }
}

// A video of three pieces and a bit, its copy stopped by the quit once the first piece is in the
// hidden file: nothing is left in the folder and nothing stays listed. Not stopped, it is copied
// whole.
TEST(CleanCopy, ACopyStoppedByTheQuitLeavesNothing) {
    TempDir dir;
    // (3 << 20) + 12345 is 3,158,073 bytes; filling them with i * 7 mod 251 makes bytes depend on
    // position, so a missing or misplaced piece shows in the final comparison.
    std::string video((3 << 20) + 12345, '\0');
    for (std::size_t i = 0; i < video.size(); ++i)
        video[i] = static_cast<char>(i * 7 % 251);
    writeFile(dir / "lungo.mp4", video);
    fs::create_directories(dir / "pulite");
    // True once a dot-named file in the target holds data; the error_code overloads keep a file
    // that vanishes mid-listing from throwing.
    const auto hiddenHasData = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(dir / "pulite", error))
            if (entry.path().filename().string().starts_with(".") &&
                fs::file_size(entry.path(), error) > 0)
                return true;
        return false;
    };
    requestStopWhenForTesting(hiddenHasData);
    EXPECT_THROW(cleanCopy(dir / "lungo.mp4", dir / "pulite"), WorkStopped);
    // The stop is cleared so the second copy runs to its end.
    clearStopForTesting();
    EXPECT_EQ(entriesIn(dir / "pulite"), 0u);
    // Staging listed during the stopped copy must have been removed from the list.
    EXPECT_TRUE(listedStagingForTesting().empty());

    EXPECT_EQ(readFile(cleanCopy(dir / "lungo.mp4", dir / "pulite")), video);
    EXPECT_EQ(entriesIn(dir / "pulite"), 1u);
}

// Copies the source with every file limited to 1 MiB, as a full disk would refuse the rest, and
// exits 0 when the copy fails as unwritable leaving the folder empty.
[[noreturn]] void cleanCopyPastASizeLimit(const fs::path& source, const fs::path& folder) {
    // By default SIGXFSZ ends the process, which would look like a crash rather than a failed
    // write.
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
    rlimit limit{};
    // 1 MiB, as both soft and hard limit, is a third of the 3 MiB source.
    limit.rlim_cur = limit.rlim_max = 1 << 20;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        std::_Exit(3);
    int code = 1;
    try {
        cleanCopy(source, folder);
    } catch (const ConversionError& error) {
        code = error.kind() == ConversionError::Kind::cannotWrite ? 0 : 2;
    } catch (...) {
        code = 2;
    }
    // _Exit skips destructors and atexit handlers, so the child leaves the parent's temporary
    // folder alone; 4 marks the right error with something left behind.
    std::_Exit(code == 0 && entriesIn(folder) != 0 ? 4 : code);
}

TEST(CleanCopyDeathTest, ACopyTheDiskRefusesFailsAsUnwritableAndLeavesNothing) {
    // The threadsafe style starts the child by re-running the test binary up to this test, rather
    // than forking a process that already has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    // 3 MiB of data against the 1 MiB limit.
    writeFile(dir / "lungo.mp4", std::string(3 << 20, 'v'));
    fs::create_directories(dir / "pulite");
    EXPECT_EXIT(cleanCopyPastASizeLimit(dir / "lungo.mp4", dir / "pulite"),
                ::testing::ExitedWithCode(0), "");
}

// Runs the clean copy in a child process as an unprivileged user (root ignores permissions)
// and exits 0 when it fails with the expected error, 1 when it succeeds, 2 on another error;
// a copy that never ends is stopped by the alarm. The child runs the test from its start in a
// scratch folder of its own, which it removes before it exits (as root again: only the
// effective ids are given up).
template <typename Expected>
[[noreturn]] void cleanCopyAsNobody(const fs::path& source, const fs::path& folder,
                                    const fs::path& scratch, const Expected& expected) {
    ::alarm(20);
    // Only a process run as root drops its effective ids; any other user already has permissions
    // enforced.
    const bool root = ::geteuid() == 0;
    // The group is changed first: once the user id is given up, the process may no longer change
    // its group.
    if (root && (::setegid(65534) != 0 || ::seteuid(65534) != 0))
        std::_Exit(3);
    int code = 1;
    try {
        cleanCopy(source, folder);
    } catch (const std::exception& error) {
        code = expected(error) ? 0 : 2;
    }
    // The user id comes back first because setting the group again needs root.
    if (root && (::seteuid(0) != 0 || ::setegid(0) != 0))
        std::_Exit(4);
    std::error_code ignored;
    // The closed folder gets its owner permissions back so remove_all can enter it; errors are
    // ignored because the process exits next.
    fs::permissions(folder, fs::perms::owner_all, ignored);
    fs::remove_all(scratch, ignored);
    std::_Exit(code);
}

TEST(CleanCopyDeathTest, FolderThatCannotBeSearchedFailsInsteadOfLooping) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    // The unprivileged user needs search permission on the temporary folder to reach the closed
    // folder inside it.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path closed = dir / "chiusa";
    fs::create_directories(closed);
    writeFile(closed / "Nota.txt", "testo");
    writePicture(closed / "Foto.jpg");
    if (::geteuid() == 0) {
        // Under root the folder is given to the unprivileged ids, so its owner bits apply to the
        // user running the copy.
        ASSERT_EQ(::chown(closed.c_str(), 65534, 65534), 0);
    }
    // Writable, not searchable: no path inside it can be resolved.
    fs::permissions(closed, fs::perms::owner_write);
    // The child catches std::exception, so the kind is checked through a dynamic_cast.
    const auto cannotWrite = [](const std::exception& error) {
        const auto* conversion = dynamic_cast<const ConversionError*>(&error);
        return conversion != nullptr && conversion->kind() == ConversionError::Kind::cannotWrite;
    };
    EXPECT_EXIT(cleanCopyAsNobody(closed / "Nota.txt", closed, dir.path(), cannotWrite),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(cleanCopyAsNobody(closed / "Foto.jpg", closed, dir.path(), cannotWrite),
                ::testing::ExitedWithCode(0), "");
    // Search permission is restored so TempDir can remove the folder.
    fs::permissions(closed, fs::perms::owner_all);
}

TEST(CleanCopy, SameImageFormatByExtension) {
    // Extensions match without regard to case; heif maps to heic, and webp or no extension falls
    // back to jpeg.
    const std::pair<const char*, OutputFormat> cases[] = {
        {"a.png", OutputFormat::png},   {"a.PNG", OutputFormat::png},
        {"a.heic", OutputFormat::heic}, {"a.heif", OutputFormat::heic},
        {"a.tif", OutputFormat::tiff},  {"a.TIFF", OutputFormat::tiff},
        {"a.gif", OutputFormat::gif},   {"a.bmp", OutputFormat::bmp},
        {"a.jpg", OutputFormat::jpeg},  {"a.webp", OutputFormat::jpeg},
        {"a", OutputFormat::jpeg},
    };
    for (const auto& [name, format] : cases) {
        EXPECT_EQ(sameImageFormat(name), format) << name;
    }
}

} // namespace
} // namespace vrix
