// The fuzzers' seeds and past findings for the readers of outside files, replayed in the
// normal build.
#include "fuzz/entries/image_load.h"
#include "fuzz/entries/pdf_open.h"
#include "fuzz/replay.h"

namespace vrix::fuzz {

TEST(FuzzReplay, ImageLoad) {
    replay("image_load", fuzzImageLoad);
}

} // namespace vrix::fuzz
