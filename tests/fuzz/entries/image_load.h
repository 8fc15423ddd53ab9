#pragma once
// Image loading through our image layer (vips for the pixels, exiv2 for the metadata) on any
// bytes: either an image or ConversionError, never a crash or another exception.

#include "engine/conversion_error.h"
#include "engine/image_pipeline.h"
#include "fuzz/fuzz_support.h"
#include "platform/image/image_source.h"

namespace vrix::fuzz {

constexpr long long fuzzPixelLimit = 4'000'000;

inline void fuzzImageLoad(std::string_view data) {
    // The first byte picks the options, so the thumbnail, full-decode and grey paths are all
    // reached from one corpus.
    ImageOptions options;
    if (!data.empty()) {
        const auto choice = static_cast<unsigned char>(data.front());
        options.resizeMode = static_cast<ResizeMode>(choice % 3);
        options.maxSide = 64;
        options.percentage = 25;
        options.grayscale = (choice & 0x4) != 0;
        options.background = (choice & 0x8) != 0 ? BackgroundColor::black : BackgroundColor::white;
        data.remove_prefix(1);
    }
    const std::filesystem::path source = writeScratch(data, "input");
    // Big pictures are valid input that only takes time to decode; the fuzzer looks for faults.
    if (const auto opened = ImageSource::open(source))
        if (static_cast<long long>(opened->properties().pixelWidth) *
                opened->properties().pixelHeight >
            fuzzPixelLimit)
            return;
    try {
        const LoadedImage loaded = loadImage(source, options);
        if (loaded.image.isNull() || loaded.image.width() < 1 || loaded.image.height() < 1)
            fuzzFailure("an image loaded with no pixels");
        (void)loaded.image.pixels();
    } catch (const ConversionError&) {
    }
}

} // namespace vrix::fuzz
