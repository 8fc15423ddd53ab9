#pragma once
// The output formats the converter can produce, and the categories that group them in menus.

#include "model/enum_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrix {

enum class OutputFormat {
    png,
    jpeg,
    heic,
    tiff,
    gif,
    bmp,
    pdf,
    pdfMerged,
    txt,
    rtf,
    docx,
    html,
    mp4,
    mov,
    animatedGIF,
    m4a,
    wav,
    aiff,
};

// Never stored; its raw value is the Italian section title and serves as its identity.
enum class FormatCategory { image, document, video, audio };

template <> struct EnumTable<OutputFormat> {
    static constexpr std::array<std::pair<OutputFormat, std::string_view>, 18> cases{{
        {OutputFormat::png, "png"},
        {OutputFormat::jpeg, "jpeg"},
        {OutputFormat::heic, "heic"},
        {OutputFormat::tiff, "tiff"},
        {OutputFormat::gif, "gif"},
        {OutputFormat::bmp, "bmp"},
        {OutputFormat::pdf, "pdf"},
        {OutputFormat::pdfMerged, "pdfMerged"},
        {OutputFormat::txt, "txt"},
        {OutputFormat::rtf, "rtf"},
        {OutputFormat::docx, "docx"},
        {OutputFormat::html, "html"},
        {OutputFormat::mp4, "mp4"},
        {OutputFormat::mov, "mov"},
        {OutputFormat::animatedGIF, "animatedGIF"},
        {OutputFormat::m4a, "m4a"},
        {OutputFormat::wav, "wav"},
        {OutputFormat::aiff, "aiff"},
    }};
};

template <> struct EnumTable<FormatCategory> {
    static constexpr std::array<std::pair<FormatCategory, std::string_view>, 4> cases{{
        {FormatCategory::image, "Immagini"},
        {FormatCategory::document, "Documenti"},
        {FormatCategory::video, "Video"},
        {FormatCategory::audio, "Audio"},
    }};
};

// Per-format facts. Titles and details are Italian interface texts, translated when shown.
std::string_view title(OutputFormat format);
std::string_view fileExtension(OutputFormat format); // lower case, no dot: "jpg" for jpeg
std::string_view symbol(OutputFormat format);
std::string_view detail(OutputFormat format);
FormatCategory category(OutputFormat format);

// The MIME type the image encoder writes, for the six image formats only.
std::optional<std::string_view> utType(OutputFormat format);

bool supportsQuality(OutputFormat format);       // jpeg, heic
bool needsOpaqueBackground(OutputFormat format); // jpeg, bmp
bool isPDF(OutputFormat format);                 // pdf, pdfMerged
bool isMedia(OutputFormat format);               // video and audio categories
bool isImageFormat(OutputFormat format);         // image category

// The formats of one category, in declaration order.
std::vector<OutputFormat> formatsIn(FormatCategory category);

// The short name errors and summaries use: the extension in capitals, except
// "PDF unico" for pdfMerged and "GIF animata" for animatedGIF.
std::string shortName(OutputFormat format);

} // namespace vrix
