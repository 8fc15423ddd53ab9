/*
 * Checks the values that DocumentOptions and ImageOptions derive from their fields against fixed
 * expectations: page size, margin points, font family names, enum raw-value parsing and the byte
 * budget of the image size limit. Each test starts from default options, changes one field and
 * reads the result.
 */
#include "model/options.h"

#include <gtest/gtest.h>

namespace vrix {
namespace {

// Each landscape row is its portrait row with width and height swapped; for example, letter
// 612×792 becomes 792×612.
TEST(DocumentOptions, PageSizeFromPaperAndOrientation) {
    struct Row {
        Paper paper;
        PageOrientation orientation;
        PageSize size;
    };
    const Row rows[] = {
        {Paper::a4, PageOrientation::portrait, {595.28, 841.89}},
        {Paper::a4, PageOrientation::landscape, {841.89, 595.28}},
        {Paper::a5, PageOrientation::portrait, {419.53, 595.28}},
        {Paper::a5, PageOrientation::landscape, {595.28, 419.53}},
        {Paper::letter, PageOrientation::portrait, {612, 792}},
        {Paper::letter, PageOrientation::landscape, {792, 612}},
    };
    for (const Row& row : rows) {
        DocumentOptions options;
        options.paper = row.paper;
        options.orientation = row.orientation;
        // The streamed raw values name the failing row, because EXPECT_EQ alone would not show
        // which loop pass failed.
        EXPECT_EQ(options.pageSize(), row.size)
            << rawValue(row.paper) << " " << rawValue(row.orientation);
    }
}

TEST(DocumentOptions, MarginsAndFontFamilies) {
    DocumentOptions options;
    options.margins = MarginSize::small;
    EXPECT_EQ(options.marginPoints(), 28);
    options.margins = MarginSize::normal;
    EXPECT_EQ(options.marginPoints(), 56);
    options.margins = MarginSize::wide;
    EXPECT_EQ(options.marginPoints(), 85);
    EXPECT_EQ(fontFamily(FontChoice::system), "sans-serif");
    EXPECT_EQ(fontFamily(FontChoice::serif), "serif");
    EXPECT_EQ(fontFamily(FontChoice::monospaced), "monospace");
}

// Parsing needs the exact case name, so lowercase folding and spellings like "1080p" are refused.
// allCases gives declaration order.
TEST(OptionEnums, RawValuesAreCaseSensitiveCaseNames) {
    EXPECT_EQ(fromRawValue<ResizeMode>("longestSide"), ResizeMode::longestSide);
    EXPECT_FALSE(fromRawValue<ResizeMode>("longestside").has_value());
    EXPECT_FALSE(fromRawValue<ResizeMode>("LongestSide").has_value());
    EXPECT_EQ(fromRawValue<VideoSize>("p1080"), VideoSize::p1080);
    EXPECT_FALSE(fromRawValue<VideoSize>("1080p").has_value());
    EXPECT_EQ(allCases<VideoSize>(),
              (std::array{VideoSize::original, VideoSize::uhd, VideoSize::p1080, VideoSize::p720,
                          VideoSize::p540, VideoSize::p480}));
}

// Default options have no size limit. byteBudget is maxKB × 1024, so 1 gives 1024.
TEST(ImageOptions, SizeLimitAndBudget) {
    ImageOptions options;
    EXPECT_FALSE(options.sizeLimitActive());
    options.maxKB = 1;
    EXPECT_TRUE(options.sizeLimitActive());
    EXPECT_EQ(options.byteBudget(), 1024);
    // (2^53−1) × 1024 = 2^63−1024, which still fits a signed 64-bit value, so the largest stored
    // limit gives an exact budget.
    options.maxKB = (1LL << 53) - 1; // the largest value a stored setting may hold
    EXPECT_EQ(options.byteBudget(), ((1LL << 53) - 1) * 1024);
    // A nonzero maxKB alone makes the options unequal, so equality covers that field.
    EXPECT_NE(ImageOptions{}, options);
}

} // namespace
} // namespace vrix
