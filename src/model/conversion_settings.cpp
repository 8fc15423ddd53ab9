/*
 * Converts ConversionSettings and its option records to nlohmann JSON and back, using the
 * stored_json helpers for member lookups and typed reads. Enumerations are stored as their
 * EnumTable case names. Writing always emits every key, except customFolderPath when unset.
 * Reading is lenient for the top level and the image record, where missing members keep their
 * defaults. It is strict for the document, media, output and behavior records. decodeSettings
 * wraps the whole read and turns any thrown error into an empty optional.
 */
#include "model/conversion_settings.h"

#include "model/stored_json.h"

#include <nlohmann/json.hpp>

namespace vrix {

using nlohmann::json;
using namespace stored;

namespace {

// The case name is copied into a std::string so the JSON value owns its text.
template <typename E> json enumJson(E value) {
    return std::string(rawValue(value));
}

json toJson(const OutputOptions& options) {
    json object{
        {"destination", enumJson(options.destination)},
        {"subfolderName", options.subfolderName},
        {"suffix", options.suffix},
        {"conflict", enumJson(options.conflict)},
        {"mergedName", options.mergedName},
    };
    // The key is written only when a path is set. A round trip therefore keeps an unset path
    // unset, because the reader treats the key as optional.
    if (options.customFolderPath)
        object["customFolderPath"] = *options.customFolderPath;
    return object;
}

json toJson(const BehaviorOptions& options) {
    return json{
        {"revealInFinder", options.revealInFinder},
        {"playSound", options.playSound},
        {"maxConcurrent", options.maxConcurrent},
    };
}

// Every member except customFolderPath goes through requiredMember, so this record is read
// all-or-nothing. customFolderPath is optional to match toJson, which writes it only when it is
// set.
OutputOptions outputOptionsFromJson(const json& object) {
    requireObject(object, "output");
    OutputOptions options;
    options.destination =
        readEnum<DestinationMode>(requiredMember(object, "destination"), "destination");
    options.subfolderName = readString(requiredMember(object, "subfolderName"), "subfolderName");
    if (const json* path = optionalMember(object, "customFolderPath"))
        options.customFolderPath = readString(*path, "customFolderPath");
    options.suffix = readString(requiredMember(object, "suffix"), "suffix");
    options.conflict = readEnum<ConflictPolicy>(requiredMember(object, "conflict"), "conflict");
    options.mergedName = readString(requiredMember(object, "mergedName"), "mergedName");
    return options;
}

// All three members are required. A missing or mistyped one fails the record and, through
// settingsFromJson, the whole decode.
BehaviorOptions behaviorOptionsFromJson(const json& object) {
    requireObject(object, "behavior");
    BehaviorOptions options;
    options.revealInFinder = readBool(requiredMember(object, "revealInFinder"), "revealInFinder");
    options.playSound = readBool(requiredMember(object, "playSound"), "playSound");
    options.maxConcurrent = readInt(requiredMember(object, "maxConcurrent"), "maxConcurrent");
    return options;
}

// Each section is optional: one that is absent keeps its ConversionSettings default. A section
// that is present but malformed throws, so one bad section discards the whole stored settings
// rather than being patched.
ConversionSettings settingsFromJson(const json& object) {
    requireObject(object, "settings");
    ConversionSettings settings;
    // The format falls back to OutputFormat::pdf, the struct's default, when the key is absent.
    if (const json* value = optionalMember(object, "format"))
        settings.format = readEnum<OutputFormat>(*value, "format");
    if (const json* value = optionalMember(object, "image"))
        settings.image = imageOptionsFromJson(*value);
    if (const json* value = optionalMember(object, "document"))
        settings.document = documentOptionsFromJson(*value);
    if (const json* value = optionalMember(object, "media"))
        settings.media = mediaOptionsFromJson(*value);
    if (const json* value = optionalMember(object, "output"))
        settings.output = outputOptionsFromJson(*value);
    if (const json* value = optionalMember(object, "behavior"))
        settings.behavior = behaviorOptionsFromJson(*value);
    return settings;
}

} // namespace

// This writes all nine image keys. The lenient reader accepts any subset of them.
json toJson(const ImageOptions& options) {
    return json{
        {"quality", options.quality},
        {"resizeMode", enumJson(options.resizeMode)},
        {"maxSide", options.maxSide},
        {"percentage", options.percentage},
        {"grayscale", options.grayscale},
        {"metadata", enumJson(options.metadata)},
        {"background", enumJson(options.background)},
        {"pdfDPI", options.pdfDPI},
        {"maxKB", options.maxKB},
    };
}

json toJson(const DocumentOptions& options) {
    return json{
        {"paper", enumJson(options.paper)},
        {"orientation", enumJson(options.orientation)},
        {"margins", enumJson(options.margins)},
        {"font", enumJson(options.font)},
        {"fontSize", options.fontSize},
        {"pageNumbers", options.pageNumbers},
        {"imagePage", enumJson(options.imagePage)},
    };
}

json toJson(const MediaOptions& options) {
    return json{
        {"codec", enumJson(options.codec)},   {"size", enumJson(options.size)},
        {"removeAudio", options.removeAudio}, {"trimStart", options.trimStart},
        {"trimEnd", options.trimEnd},         {"gifWidth", options.gifWidth},
        {"gifFPS", options.gifFPS},           {"gifSeconds", options.gifSeconds},
    };
}

// Every key is optional, so partial image objects decode, with ImageOptions defaults filling the
// gaps.
ImageOptions imageOptionsFromJson(const json& object) {
    requireObject(object, "image");
    ImageOptions options;
    if (const json* v = optionalMember(object, "quality"))
        options.quality = readReal(*v, "quality");
    if (const json* v = optionalMember(object, "resizeMode"))
        options.resizeMode = readEnum<ResizeMode>(*v, "resizeMode");
    if (const json* v = optionalMember(object, "maxSide"))
        options.maxSide = readInt(*v, "maxSide");
    if (const json* v = optionalMember(object, "percentage"))
        options.percentage = readInt(*v, "percentage");
    if (const json* v = optionalMember(object, "grayscale"))
        options.grayscale = readBool(*v, "grayscale");
    if (const json* v = optionalMember(object, "metadata"))
        options.metadata = readEnum<MetadataMode>(*v, "metadata");
    if (const json* v = optionalMember(object, "background"))
        options.background = readEnum<BackgroundColor>(*v, "background");
    if (const json* v = optionalMember(object, "pdfDPI"))
        options.pdfDPI = readInt(*v, "pdfDPI");
    // maxKB uses its own reader. Per the header, values at or above 2^53 are refused.
    if (const json* v = optionalMember(object, "maxKB"))
        options.maxKB = readMaxKB(*v);
    // Any limit below 1 is normalised to 0, so -5 and 0 both read back as 0. This also applies
    // when the key is absent and the default is below 1.
    if (options.maxKB < 1)
        options.maxKB = 0;
    return options;
}

// All seven members are required. toJson writes the same seven, so encoded documents always pass
// this check.
DocumentOptions documentOptionsFromJson(const json& object) {
    requireObject(object, "document");
    DocumentOptions options;
    options.paper = readEnum<Paper>(requiredMember(object, "paper"), "paper");
    options.orientation =
        readEnum<PageOrientation>(requiredMember(object, "orientation"), "orientation");
    options.margins = readEnum<MarginSize>(requiredMember(object, "margins"), "margins");
    options.font = readEnum<FontChoice>(requiredMember(object, "font"), "font");
    options.fontSize = readReal(requiredMember(object, "fontSize"), "fontSize");
    options.pageNumbers = readBool(requiredMember(object, "pageNumbers"), "pageNumbers");
    options.imagePage = readEnum<ImagePageMode>(requiredMember(object, "imagePage"), "imagePage");
    return options;
}

// All eight media members are required, matching the eight keys toJson writes.
MediaOptions mediaOptionsFromJson(const json& object) {
    requireObject(object, "media");
    MediaOptions options;
    options.codec = readEnum<VideoCodec>(requiredMember(object, "codec"), "codec");
    options.size = readEnum<VideoSize>(requiredMember(object, "size"), "size");
    options.removeAudio = readBool(requiredMember(object, "removeAudio"), "removeAudio");
    options.trimStart = readReal(requiredMember(object, "trimStart"), "trimStart");
    options.trimEnd = readReal(requiredMember(object, "trimEnd"), "trimEnd");
    options.gifWidth = readInt(requiredMember(object, "gifWidth"), "gifWidth");
    options.gifFPS = readInt(requiredMember(object, "gifFPS"), "gifFPS");
    options.gifSeconds = readReal(requiredMember(object, "gifSeconds"), "gifSeconds");
    return options;
}

// All six sections are always written. Every strict reader therefore finds all of its required
// members when encoded settings are decoded again.
json settingsToJson(const ConversionSettings& settings) {
    return json{
        {"format", enumJson(settings.format)},   {"image", toJson(settings.image)},
        {"document", toJson(settings.document)}, {"media", toJson(settings.media)},
        {"output", toJson(settings.output)},     {"behavior", toJson(settings.behavior)},
    };
}

std::string encodeSettings(const ConversionSettings& settings) {
    // dump comes from stored_json. The header describes its output as compact.
    return dump(settingsToJson(settings));
}

std::optional<ConversionSettings> decodeSettings(std::string_view text) {
    // parse can throw on malformed text, and the readers throw on refused values. catch(...) also
    // absorbs any other exception type, so this function never lets one escape.
    try {
        return settingsFromJson(parse(text));
    } catch (...) {
        // Bad stored data of any sort: the caller falls back to the defaults.
        return std::nullopt;
    }
}

} // namespace vrix
