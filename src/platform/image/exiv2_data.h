#pragma once
// The exiv2 containers behind MetadataGroup; only the image layer's sources include this.

#include "platform/image/image_properties.h"

#include <exiv2/exiv2.hpp>

namespace vrix {

struct MetadataGroup::Data {
    Exiv2::ExifData exif; // Exif, TIFF and GPS groups
    Exiv2::IptcData iptc; // IPTC group
};

// The chosen groups as one exiv2 container each, with the orientation when it is above 0.
Exiv2::ExifData exifToWrite(const ImageProperties& properties);
Exiv2::IptcData iptcToWrite(const ImageProperties& properties);

// The groups of the metadata read from a file.
void splitMetadata(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                   ImageProperties& properties);

} // namespace vrix
