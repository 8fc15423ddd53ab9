#pragma once
// Named, reusable choices of format with image, document and media options.

#include "model/conversion_settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrix {

struct Preset {
    std::string id;
    std::string name;
    std::string symbol = "star";
    OutputFormat format = OutputFormat::pdf;
    ImageOptions image;
    DocumentOptions document;
    MediaOptions media;
    bool operator==(const Preset&) const = default;

    // One-line Italian description: parts joined with " · ".
    std::string summary() const;

    // The nine built-in presets, in menu order; built once, shared read-only.
    static const std::vector<Preset>& builtIn();
};

nlohmann::json toJson(const Preset& preset);
Preset presetFromJson(const nlohmann::json& object); // throws on a preset it refuses

// The user's presets as one JSON array. One bad preset makes the whole array unreadable:
// nothing is returned and the caller starts with no user presets. Never throws.
std::string encodePresets(const std::vector<Preset>& presets);
std::optional<std::vector<Preset>> decodePresets(std::string_view json);

} // namespace vrix
