/*
 * Checks that liborc versions count as safe only from 0.4.34 on, and that imaging turns on vips's
 * compiled vector loops exactly when the installed liborc passes.
 */
#include "platform/image/image.h"
#include "platform/image/orc_version.h"

#include <gtest/gtest.h>
#include <vips/vector.h>

using namespace vrix;

// Components compare as numbers, so 0.4.9 falls below 0.4.34 and 0.4.100 above it; any suffix,
// sign, empty component or trailing dot makes a version unsafe.
TEST(OrcVersion, OnlyReleasesFrom0434OnFreeCompiledCodeSafely) {
    const struct {
        const char* version;
        bool safe;
    } cases[] = {
        {"0.4.33", false}, {"0.4.34", true},    {"0.4.40", true},   {"0.4.9", false},
        {"0.4.100", true}, {"0.4.33.9", false}, {"0.5.0", true},    {"1.0", true},
        {"0.4", false},    {"", false},         {"0.4.x", false},   {"0.4.34-git", false},
        {"0..34", false},  {"0.4.34.", false},  {"-0.4.34", false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(orcFreesCodeSafely(each.version), each.safe) << each.version;
}

TEST(OrcVersion, ImagingStartsWithCompiledLoopsOnlyWhenTheInstalledOrcIsSafe) {
    ASSERT_FALSE(installedOrcVersion().empty());
    initializeImaging();
    EXPECT_EQ(vips_vector_isenabled() != 0, orcFreesCodeSafely(installedOrcVersion()))
        << "liborc " << installedOrcVersion();
}
