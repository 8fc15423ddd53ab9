// The translator fuzzer's seeds and past findings, replayed in the normal build.
#include "fuzz/entries/lingua.h"
#include "fuzz/replay.h"

namespace vrix::fuzz {

TEST(FuzzReplay, Lingua) {
    replay("lingua", fuzzLingua);
}

} // namespace vrix::fuzz
