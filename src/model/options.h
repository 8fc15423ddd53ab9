/*
 * Declares the enumerations that settings choose from and gives each a string name table through
 * EnumTable. It groups option values into one record each for image, document, media, output and
 * behaviour. Every record compares member by member, so two records are equal only when all fields
 * match. ImageOptions turns its size limit into a byte budget, and DocumentOptions and fontFamily
 * are defined in options.cpp.
 */
#pragma once
// The option records a conversion reads, and their small enumerations. Defaults live in the
// member initialisers: a record built without arguments holds every default value.

#include "model/enum_table.h"

#include <optional>
#include <string>
#include <string_view>

namespace vrix {

// With none the size is kept. longestSide reads maxSide and percentage reads the percentage field,
// as Preset::summary shows.
enum class ResizeMode { none, longestSide, percentage };
enum class MetadataMode { keep, removeLocation, removeAll };
enum class BackgroundColor { white, black };
enum class Paper { a4, a5, letter };
enum class PageOrientation { portrait, landscape };
enum class MarginSize { small, normal, wide };
enum class FontChoice { system, serif, monospaced };
enum class ImagePageMode { fitImage, fullPage };
enum class DestinationMode { sameFolder, subfolder, custom };
enum class ConflictPolicy { rename, overwrite, skip };
enum class VideoCodec { h264, hevc };
// original is the only size that Preset::summary leaves without a label.
enum class VideoSize { original, uhd, p1080, p720, p540, p480 };

// Writes one EnumTable specialisation holding N pairs. N must equal the number of pairs passed:
// too many fails to compile, and too few leaves trailing pairs value-initialised, with a zero enum
// and an empty name.
#define VRIX_ENUM_TABLE(E, N, ...)                                                                 \
    template <> struct EnumTable<E> {                                                              \
        static constexpr std::array<std::pair<E, std::string_view>, N> cases{{__VA_ARGS__}};       \
    };

// These names are what rawValue and readEnum exchange when presets go to and from JSON.
VRIX_ENUM_TABLE(ResizeMode, 3, {ResizeMode::none, "none"}, {ResizeMode::longestSide, "longestSide"},
                {ResizeMode::percentage, "percentage"})
VRIX_ENUM_TABLE(MetadataMode, 3, {MetadataMode::keep, "keep"},
                {MetadataMode::removeLocation, "removeLocation"},
                {MetadataMode::removeAll, "removeAll"})
VRIX_ENUM_TABLE(BackgroundColor, 2, {BackgroundColor::white, "white"},
                {BackgroundColor::black, "black"})
VRIX_ENUM_TABLE(Paper, 3, {Paper::a4, "a4"}, {Paper::a5, "a5"}, {Paper::letter, "letter"})
VRIX_ENUM_TABLE(PageOrientation, 2, {PageOrientation::portrait, "portrait"},
                {PageOrientation::landscape, "landscape"})
VRIX_ENUM_TABLE(MarginSize, 3, {MarginSize::small, "small"}, {MarginSize::normal, "normal"},
                {MarginSize::wide, "wide"})
VRIX_ENUM_TABLE(FontChoice, 3, {FontChoice::system, "system"}, {FontChoice::serif, "serif"},
                {FontChoice::monospaced, "monospaced"})
VRIX_ENUM_TABLE(ImagePageMode, 2, {ImagePageMode::fitImage, "fitImage"},
                {ImagePageMode::fullPage, "fullPage"})
VRIX_ENUM_TABLE(DestinationMode, 3, {DestinationMode::sameFolder, "sameFolder"},
                {DestinationMode::subfolder, "subfolder"}, {DestinationMode::custom, "custom"})
VRIX_ENUM_TABLE(ConflictPolicy, 3, {ConflictPolicy::rename, "rename"},
                {ConflictPolicy::overwrite, "overwrite"}, {ConflictPolicy::skip, "skip"})
VRIX_ENUM_TABLE(VideoCodec, 2, {VideoCodec::h264, "h264"}, {VideoCodec::hevc, "hevc"})
VRIX_ENUM_TABLE(VideoSize, 6, {VideoSize::original, "original"}, {VideoSize::uhd, "uhd"},
                {VideoSize::p1080, "p1080"}, {VideoSize::p720, "p720"}, {VideoSize::p540, "p540"},
                {VideoSize::p480, "p480"})

#undef VRIX_ENUM_TABLE

struct ImageOptions {
    // Preset::summary shows this as a rounded percentage for jpeg and heic only. For example, 0.85
    // reads as "qualità 85%".
    double quality = 0.85;
    ResizeMode resizeMode = ResizeMode::none;
    // Read when resizeMode is longestSide. The summary shows it as "max 2048 px".
    int maxSide = 2048;
    int percentage = 50;
    bool grayscale = false;
    MetadataMode metadata = MetadataMode::keep;
    BackgroundColor background = BackgroundColor::white;
    int pdfDPI = 150;
    long long maxKB = 0; // kilobytes of 1024 bytes; 0 means no limit; never negative
    bool operator==(const ImageOptions&) const = default;

    // This is the value passed as sizeLimitActive to unavailableReason.
    bool sizeLimitActive() const { return maxKB >= 1; }
    // For example, maxKB 300 gives 307200 bytes.
    long long byteBudget() const { return maxKB * 1024; } // maxKB is below 2^53 once decoded
};

// Width and height in points, in the order DocumentOptions::pageSize chose from the orientation.
struct PageSize {
    double width = 0;
    double height = 0;
    bool operator==(const PageSize&) const = default;
};

// Only paper and pageNumbers reach a preset summary, and only for pdf and pdfMerged.
struct DocumentOptions {
    Paper paper = Paper::a4;
    PageOrientation orientation = PageOrientation::portrait;
    MarginSize margins = MarginSize::normal;
    FontChoice font = FontChoice::system;
    double fontSize = 12.0;
    bool pageNumbers = false;
    ImagePageMode imagePage = ImagePageMode::fitImage;
    bool operator==(const DocumentOptions&) const = default;

    // Page size in points from paper and orientation: portrait puts the smaller side first.
    PageSize pageSize() const;
    // Margin in points: 28, 56, 85 for small, normal, wide.
    double marginPoints() const;
};

// The fontconfig family that stands for a font choice: "sans-serif", "serif", "monospace".
std::string_view fontFamily(FontChoice font);

// codec, size and removeAudio appear in a preset summary only for mp4 and mov.
struct MediaOptions {
    VideoCodec codec = VideoCodec::h264;
    VideoSize size = VideoSize::original;
    bool removeAudio = false;
    double trimStart = 0.0;
    double trimEnd = 0.0;
    int gifWidth = 480;
    int gifFPS = 10;
    double gifSeconds = 6.0;
    bool operator==(const MediaOptions&) const = default;
};

struct OutputOptions {
    DestinationMode destination = DestinationMode::sameFolder;
    std::string subfolderName = "Zaduravoti";
    std::optional<std::string> customFolderPath;
    std::string suffix;
    ConflictPolicy conflict = ConflictPolicy::rename;
    std::string mergedName = "Documento unito";
    bool operator==(const OutputOptions&) const = default;
};

struct BehaviorOptions {
    bool revealInFinder = false;
    bool playSound = true;
    int maxConcurrent = 4;
    bool operator==(const BehaviorOptions&) const = default;
};

} // namespace vrix
