#pragma once
// The user's presets as stored JSON: never throws, and an accepted array survives being
// written and read again unchanged (a preset that cannot be read back is a lost preset).

#include "fuzz/fuzz_support.h"
#include "model/preset.h"

namespace vrix::fuzz {

inline void fuzzPresetsJson(std::string_view data) {
    const std::optional<std::vector<Preset>> decoded = decodePresets(data);
    if (!decoded)
        return;
    for (const Preset& preset : *decoded)
        (void)preset.summary();
    const std::optional<std::vector<Preset>> again = decodePresets(encodePresets(*decoded));
    if (!again || !(*again == *decoded))
        fuzzFailure("presets change across an encode and decode");
}

} // namespace vrix::fuzz
