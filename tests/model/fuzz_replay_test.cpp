// The fuzzers' seeds and past findings for the model's decoders, replayed in the normal build.
#include "fuzz/entries/file_kind.h"
#include "fuzz/entries/presets_json.h"
#include "fuzz/entries/settings_json.h"
#include "fuzz/replay.h"

namespace vrix::fuzz {

TEST(FuzzReplay, SettingsJson) {
    replay("settings_json", fuzzSettingsJson);
}
TEST(FuzzReplay, PresetsJson) {
    replay("presets_json", fuzzPresetsJson);
}
TEST(FuzzReplay, FileKind) {
    replay("file_kind", fuzzFileKind);
}

} // namespace vrix::fuzz
