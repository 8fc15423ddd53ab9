#pragma once
// Everything a batch needs to convert, and its stored JSON form.

#include "model/options.h"
#include "model/output_format.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vrix {

struct ConversionSettings {
    OutputFormat format = OutputFormat::pdf;
    ImageOptions image;
    DocumentOptions document;
    MediaOptions media;
    OutputOptions output;
    BehaviorOptions behavior;
    bool operator==(const ConversionSettings&) const = default;
};

// Compact JSON with every key (customFolderPath only when present).
std::string encodeSettings(const ConversionSettings& settings);
nlohmann::json settingsToJson(const ConversionSettings& settings);

// Lenient settings and image objects, strict document, media, output and behavior objects.
// Any failure (malformed, wrong type, unknown case, maxKB at or above 2^53) gives nothing:
// the caller then uses the defaults. Never throws.
std::optional<ConversionSettings> decodeSettings(std::string_view json);

// Record-level JSON, shared with presets. The readers throw nlohmann::json::exception or
// std::invalid_argument on a value they refuse; decodeSettings and decodePresets catch them.
nlohmann::json toJson(const ImageOptions& options);
nlohmann::json toJson(const DocumentOptions& options);
nlohmann::json toJson(const MediaOptions& options);
ImageOptions imageOptionsFromJson(const nlohmann::json& object);       // lenient
DocumentOptions documentOptionsFromJson(const nlohmann::json& object); // strict
MediaOptions mediaOptionsFromJson(const nlohmann::json& object);       // strict

} // namespace vrix
