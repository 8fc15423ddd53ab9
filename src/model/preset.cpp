/*
 * Builds the built-in presets once and describes any preset as a one-line Italian summary. It also
 * converts presets to and from JSON with the stored helpers. Encoding writes every option group in
 * full. Decoding requires id, name and format and keeps a fresh Preset's defaults for any optional
 * member that is absent. decodePresets catches whatever parsing or presetFromJson throws and
 * reports the whole list as unreadable.
 */
#include "model/preset.h"

#include "model/stored_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vrix {

using nlohmann::json;
using namespace stored;

namespace {

// add returns a reference into the vector, which the next emplace_back may invalidate. Each
// preset's options are therefore set before the next add call.
std::vector<Preset> makeBuiltIn() {
    std::vector<Preset> presets;
    auto add = [&](const char* id, const char* name, const char* symbolName,
                   OutputFormat format) -> Preset& {
        Preset preset;
        preset.id = id;
        preset.name = name;
        preset.symbol = symbolName;
        preset.format = format;
        return presets.emplace_back(std::move(preset));
    };

    // Traced through summary, this gives "JPG · qualità 80% · max 2048 px · senza metadati".
    Preset& web = add("web", "Foto per il web", "globe", OutputFormat::jpeg);
    web.image.quality = 0.8;
    web.image.resizeMode = ResizeMode::longestSide;
    web.image.maxSide = 2048;
    web.image.metadata = MetadataMode::removeAll;

    Preset& share = add("share", "Foto da condividere", "paperplane", OutputFormat::jpeg);
    share.image.quality = 0.7;
    share.image.resizeMode = ResizeMode::longestSide;
    share.image.maxSide = 1600;
    share.image.metadata = MetadataMode::removeLocation;

    add("iphone", "Foto iPhone in JPG", "iphone", OutputFormat::jpeg).image.quality = 0.9;

    Preset& thumbs = add("thumbs", "Miniature PNG", "square.grid.2x2", OutputFormat::png);
    thumbs.image.resizeMode = ResizeMode::longestSide;
    thumbs.image.maxSide = 512;

    // Its summary is "PDF unico · A4", since imagePage is not part of the summary.
    add("scan", "Scansioni in un PDF", "doc.on.doc", OutputFormat::pdfMerged).document.imagePage =
        ImagePageMode::fullPage;

    add("document", "Documento in PDF", "doc.richtext", OutputFormat::pdf).document.pageNumbers =
        true;

    add("video-share", "Video da condividere", "film", OutputFormat::mp4).media.size =
        VideoSize::p1080;

    // Its summary is "MP4 · HEVC · 1080p".
    Preset& small = add("video-small", "Video più leggero (HEVC)",
                        "arrow.down.right.and.arrow.up.left", OutputFormat::mp4);
    small.media.codec = VideoCodec::hevc;
    small.media.size = VideoSize::p1080;

    add("audio-extract", "Estrai l'audio", "waveform", OutputFormat::m4a);
    return presets;
}

// The quality as a whole percentage, halves away from zero; nothing when the value has no
// sensible percentage (a hand-edited or computed NaN, infinity or absurd magnitude).
std::optional<long long> qualityPercent(double quality) {
    // Rounding absorbs binary error, so 0.7 × 100 = 70.00000000000001 gives 70. The 9e18 bound
    // keeps the cast below the long long maximum of about 9.22e18, beyond which converting a
    // double is undefined.
    const double rounded = std::round(quality * 100);
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.0e18)
        return std::nullopt;
    return static_cast<long long>(rounded);
}

std::string_view videoSizeLabel(VideoSize size) {
    switch (size) {
    case VideoSize::uhd:
        return "4K (3840 px)";
    case VideoSize::p1080:
        return "1080p";
    case VideoSize::p720:
        return "720p";
    case VideoSize::p540:
        return "540p";
    case VideoSize::p480:
        return "480p";
    case VideoSize::original:
        break;
    }
    // original yields an empty label, but summary only asks when the size is not original.
    return {};
}

std::string_view paperLabel(Paper paper) {
    switch (paper) {
    case Paper::a4:
        return "A4";
    case Paper::a5:
        return "A5";
    case Paper::letter:
        return "Lettera (USA)";
    }
    return {};
}

} // namespace

// Parts follow a fixed order: format, quality, video codec, size and audio, resize, grayscale,
// metadata, then paper. Resize and grayscale are listed for any format, while metadata is listed
// only for image formats.
std::string Preset::summary() const {
    std::vector<std::string> parts;
    parts.push_back(shortName(format));

    if (supportsQuality(format))
        if (auto percent = qualityPercent(image.quality))
            parts.push_back("qualità " + std::to_string(*percent) + "%");

    if (format == OutputFormat::mp4 || format == OutputFormat::mov) {
        parts.emplace_back(media.codec == VideoCodec::hevc ? "HEVC" : "H.264");
        if (media.size != VideoSize::original)
            parts.emplace_back(videoSizeLabel(media.size));
        if (media.removeAudio)
            parts.emplace_back("senza audio");
    }

    if (image.resizeMode == ResizeMode::longestSide)
        parts.push_back("max " + std::to_string(image.maxSide) + " px");
    else if (image.resizeMode == ResizeMode::percentage)
        parts.push_back(std::to_string(image.percentage) + "%");

    if (image.grayscale)
        parts.emplace_back("bianco e nero");

    if (isImageFormat(format)) {
        if (image.metadata == MetadataMode::removeLocation)
            parts.emplace_back("senza posizione");
        else if (image.metadata == MetadataMode::removeAll)
            parts.emplace_back("senza metadati");
    }

    if (isPDF(format)) {
        parts.emplace_back(paperLabel(document.paper));
        if (document.pageNumbers)
            parts.emplace_back("numeri di pagina");
    }

    std::string text;
    // The separator goes before every part but the first. Because the short name is always first,
    // the text is never empty.
    for (const std::string& part : parts) {
        if (!text.empty())
            text += " · ";
        text += part;
    }
    return text;
}

const std::vector<Preset>& Preset::builtIn() {
    // A function-local static is initialised once, even with concurrent first calls, and stays
    // alive for the rest of the program.
    static const std::vector<Preset> presets = makeBuiltIn();
    return presets;
}

// format goes out through rawValue and comes back through readEnum, so both rely on the EnumTable
// names.
json toJson(const Preset& preset) {
    return json{
        {"id", preset.id},
        {"name", preset.name},
        {"symbol", preset.symbol},
        {"format", std::string(rawValue(preset.format))},
        {"image", toJson(preset.image)},
        {"document", toJson(preset.document)},
        {"media", toJson(preset.media)},
    };
}

// A missing symbol stays "star" and missing option groups stay at their member defaults. A present
// member is handed to its reader, whose refusal propagates to the caller.
Preset presetFromJson(const json& object) {
    requireObject(object, "preset");
    Preset preset;
    preset.id = readString(requiredMember(object, "id"), "id");
    preset.name = readString(requiredMember(object, "name"), "name");
    preset.format = readEnum<OutputFormat>(requiredMember(object, "format"), "format");
    if (const json* value = optionalMember(object, "symbol"))
        preset.symbol = readString(*value, "symbol");
    if (const json* value = optionalMember(object, "image"))
        preset.image = imageOptionsFromJson(*value);
    if (const json* value = optionalMember(object, "document"))
        preset.document = documentOptionsFromJson(*value);
    if (const json* value = optionalMember(object, "media"))
        preset.media = mediaOptionsFromJson(*value);
    return preset;
}

std::string encodePresets(const std::vector<Preset>& presets) {
    json array = json::array();
    for (const Preset& preset : presets)
        array.push_back(toJson(preset));
    return dump(array);
}

std::optional<std::vector<Preset>> decodePresets(std::string_view text) {
    try {
        const json array = parse(text);
        // A top-level object or scalar is refused. An empty array decodes to an empty list, not to
        // nothing.
        if (!array.is_array())
            return std::nullopt;
        std::vector<Preset> presets;
        presets.reserve(array.size());
        for (const json& element : array)
            presets.push_back(presetFromJson(element));
        return presets;
    } catch (...) {
        // One refused preset makes the whole stored list unreadable.
        return std::nullopt;
    }
}

} // namespace vrix
