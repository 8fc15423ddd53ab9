#pragma once
// The raster side of the engine: loading at the size the options ask for, grey conversion,
// flattening for formats without alpha, the metadata policy, and encoding into the six image
// formats, straight or by a search over quality and scale that aims at a byte budget.

#include "model/options.h"
#include "model/output_format.h"
#include "platform/image/bitmap.h"
#include "platform/image/image.h"
#include "platform/image/image_destination.h"
#include "platform/image/image_properties.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vrix {

class OutputTarget;

struct LoadedImage {
    Image image;
    ImageProperties properties; // of the source's first image; empty when it has none
    std::shared_ptr<const ColourProfile> sourceProfile; // embedded in the source, if readable
};

// The source's first image at the size the resize options ask for, upright, grey when asked.
// At the source's own size it keeps the source's colour profile; resized, it is sRGB.
// Throws ConversionError::cannotRead.
LoadedImage loadImage(const std::filesystem::path& source, const ImageOptions& options);

// The image drawn over the background in a bitmap of the given space without alpha.
std::optional<Image> redrawOverBackground(const Image& image, BackgroundColor background,
                                          BitmapSpace space);

// The encoder type of a format; nothing for the formats that are not still images.
std::optional<ImageType> imageType(OutputFormat format);

// An image destination for the type; ConversionError::formatUnavailable with the format's
// label when no encoder for it can be created on this machine.
ImageDestination openDestination(ImageType type, OutputFormat format);

// Adds the image with the properties the metadata policy keeps (orientation always 1) to the
// destination; flattens it over the background first for formats without alpha. The image's
// colour profile goes with it; when all metadata is removed, a standard space's profile is
// replaced by our own of that space, and the pixels in any other are converted to sRGB.
void addImage(const Image& image, ImageDestination& destination, OutputFormat format,
              const ImageOptions& options, const ImageProperties* sourceProperties, double quality);

// The image redrawn at factor times its size (each side rounded, at least 1 pixel), in sRGB.
std::optional<Image> scaledImage(const Image& image, double factor);

// How much work one encodeImage call did, for tests and benchmarks.
struct EncodeStats {
    int attempts = 0; // encodes made
    int passes = 0;   // sizes tried
};

// The encoded bytes, as close under the byte budget as the search gets; when nothing fits, the
// smallest bytes made. Throws ConversionError formatUnavailable or cannotWrite.
std::string encodeImage(const Image& image, OutputFormat format, const ImageOptions& options,
                        const ImageProperties* properties, long long byteBudget,
                        EncodeStats* stats = nullptr);

// The image-to-image conversion into an output location already reserved. The output is
// encoded in memory and written atomically: the location holds the whole image or what was
// there before, never part of one. Throws ConversionError.
void zaduravOmage(const std::filesystem::path& source, const std::filesystem::path& output,
                  OutputFormat format, const ImageOptions& options);

// The same into an output's reserved place (see OutputTarget); returns the name it took.
std::filesystem::path zaduravOmage(const std::filesystem::path& source, OutputTarget& output,
                                   OutputFormat format, const ImageOptions& options);

} // namespace vrix
