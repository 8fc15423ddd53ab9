#pragma once
// Settings JSON as read back from the preferences: never throws, and whatever it accepts
// survives being written and read again unchanged.

#include "fuzz/fuzz_support.h"
#include "model/conversion_settings.h"

namespace vrix::fuzz {

inline void fuzzSettingsJson(std::string_view data) {
    const std::optional<ConversionSettings> decoded = decodeSettings(data);
    if (!decoded)
        return;
    const std::optional<ConversionSettings> again = decodeSettings(encodeSettings(*decoded));
    if (!again || !(*again == *decoded))
        fuzzFailure("settings change across an encode and decode");
}

} // namespace vrix::fuzz
