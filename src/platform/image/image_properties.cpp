/*
 * Reads a file's Exif and IPTC data into the groups of ImageProperties and joins those groups back
 * into exiv2 containers for writing. A MetadataGroup owns its exiv2 containers through a pointer
 * that copies make anew, so copies never share them; its kind picks whether each method uses the
 * IPTC container or the Exif one. Every lookup and edit catches exiv2's exceptions: a bad key
 * reads as absent, and an edit with one changes nothing.
 */
#include "platform/image/image_properties.h"

#include "platform/image/exiv2_data.h"

#include <algorithm>
#include <array>

namespace vrix {

namespace {

// Tags of the first image directory that describe how that file stored its pixels or point to
// other directories: they belong to the file, not to the picture, and the encoder writes its own.
constexpr std::array<std::string_view, 27> structuralTags{
    "NewSubfileType",
    "SubfileType",
    "ImageWidth",
    "ImageLength",
    "BitsPerSample",
    "Compression",
    "PhotometricInterpretation",
    "FillOrder",
    "StripOffsets",
    "SamplesPerPixel",
    "RowsPerStrip",
    "StripByteCounts",
    "PlanarConfiguration",
    "TileWidth",
    "TileLength",
    "TileOffsets",
    "TileByteCounts",
    "SubIFDs",
    "ExtraSamples",
    "SampleFormat",
    "JPEGInterchangeFormat",
    "JPEGInterchangeFormatLength",
    "ExifTag",
    "GPSTag",
    "InterColorProfile",
    "XMLPacket",
    "IPTCNAA",
};

// A linear search over the 27 names, compared by full name.
bool isStructural(const std::string& tagName) {
    return std::find(structuralTags.begin(), structuralTags.end(), tagName) != structuralTags.end();
}

bool isIptc(MetadataGroup::Kind kind) {
    return kind == MetadataGroup::Kind::iptc;
}

} // namespace

// Data is always allocated here, but a moved-from group holds none and may only be assigned to or
// destroyed.
MetadataGroup::MetadataGroup(Kind kind) : kind_(kind), data_(std::make_unique<Data>()) {}
MetadataGroup::MetadataGroup(const MetadataGroup& other)
    : kind_(other.kind_), data_(std::make_unique<Data>(*other.data_)) {}
MetadataGroup& MetadataGroup::operator=(const MetadataGroup& other) {
    if (this != &other) {
        kind_ = other.kind_;
        data_ = std::make_unique<Data>(*other.data_);
    }
    return *this;
}
MetadataGroup::MetadataGroup(MetadataGroup&&) noexcept = default;
MetadataGroup& MetadataGroup::operator=(MetadataGroup&&) noexcept = default;
MetadataGroup::~MetadataGroup() = default;

// An IPTC group looks only at its IPTC container and every other kind only at its Exif one, so
// data put in the other container is not seen.
bool MetadataGroup::empty() const {
    return isIptc(kind_) ? data_->iptc.empty() : data_->exif.empty();
}

std::vector<std::string> MetadataGroup::keys() const {
    std::vector<std::string> result;
    if (isIptc(kind_)) {
        for (const auto& datum : data_->iptc)
            result.push_back(datum.key());
    } else {
        for (const auto& datum : data_->exif)
            result.push_back(datum.key());
    }
    return result;
}

// A malformed key makes exiv2's key constructor throw, which is caught here and reported as no
// value.
std::optional<std::string> MetadataGroup::value(std::string_view key) const {
    try {
        if (isIptc(kind_)) {
            const auto found = data_->iptc.findKey(Exiv2::IptcKey(std::string(key)));
            if (found != data_->iptc.end())
                return found->toString();
        } else {
            const auto found = data_->exif.findKey(Exiv2::ExifKey(std::string(key)));
            if (found != data_->exif.end())
                return found->toString();
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The text is parsed into the key's default exiv2 type before the old entries are removed, so a
// parse failure leaves the group unchanged. IPTC groups ignore the call.
void MetadataGroup::setInteger(std::string_view key, long value) {
    if (isIptc(kind_))
        return;
    try {
        const Exiv2::ExifKey exifKey{std::string(key)};
        auto typed = Exiv2::Value::create(exifKey.defaultTypeId());
        typed->read(std::to_string(value));
        remove(key);
        data_->exif.add(exifKey, typed.get());
    } catch (const std::exception&) {
    }
}

// findKey returns the first match; searching again after each erase removes duplicate entries too.
void MetadataGroup::remove(std::string_view key) {
    try {
        if (isIptc(kind_)) {
            const Exiv2::IptcKey iptcKey{std::string(key)};
            for (auto found = data_->iptc.findKey(iptcKey); found != data_->iptc.end();
                 found = data_->iptc.findKey(iptcKey))
                data_->iptc.erase(found);
        } else {
            const Exiv2::ExifKey exifKey{std::string(key)};
            for (auto found = data_->exif.findKey(exifKey); found != data_->exif.end();
                 found = data_->exif.findKey(exifKey))
                data_->exif.erase(found);
        }
    } catch (const std::exception&) {
    }
}

// Sorts each datum by its exiv2 group: "Image" to tiff (minus structural tags), "Photo" to exif,
// "GPSInfo" to gps; any other group is dropped. A group is stored only when non-empty, so an
// existing group in properties is left as it was when the new one is empty.
void splitMetadata(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                   ImageProperties& properties) {
    MetadataGroup exifGroup(MetadataGroup::Kind::exif);
    MetadataGroup tiffGroup(MetadataGroup::Kind::tiff);
    MetadataGroup gpsGroup(MetadataGroup::Kind::gps);
    for (const auto& datum : exif) {
        const std::string group = datum.groupName();
        if (group == "Image") {
            if (!isStructural(datum.tagName()))
                tiffGroup.data().exif.add(datum);
            // Orientation stays in the tiff group and also sets the top-level value, only within 1
            // to 8: a stored 9 leaves it unchanged.
            if (datum.tagName() == "Orientation" && datum.count() > 0) {
                const long orientation = datum.toLong(0);
                if (orientation >= 1 && orientation <= 8)
                    properties.orientation = static_cast<int>(orientation);
            }
        } else if (group == "Photo") {
            // Maker notes are the camera's private data in its own layout; they are not carried.
            if (datum.tagName() != "MakerNote" && datum.tagName() != "InteroperabilityTag")
                exifGroup.data().exif.add(datum);
        } else if (group == "GPSInfo") {
            gpsGroup.data().exif.add(datum);
        }
    }
    if (!exifGroup.empty())
        properties.exif = std::move(exifGroup);
    if (!tiffGroup.empty())
        properties.tiff = std::move(tiffGroup);
    if (!gpsGroup.empty())
        properties.gps = std::move(gpsGroup);
    if (!iptc.empty()) {
        MetadataGroup iptcGroup(MetadataGroup::Kind::iptc);
        iptcGroup.data().iptc = iptc;
        properties.iptc = std::move(iptcGroup);
    }
}

// Groups are joined in the order tiff, exif, gps. The orientation overwrites the first copy of the
// tag taken from tiff: with 6 stored there and orientation 1, 1 is written; with orientation 0 the
// stored copy stays.
Exiv2::ExifData exifToWrite(const ImageProperties& properties) {
    Exiv2::ExifData result;
    for (const auto* group : {&properties.tiff, &properties.exif, &properties.gps})
        if (*group)
            for (const auto& datum : (*group)->data().exif)
                result.add(datum);
    if (properties.orientation > 0)
        result["Exif.Image.Orientation"] = static_cast<uint16_t>(properties.orientation);
    return result;
}

Exiv2::IptcData iptcToWrite(const ImageProperties& properties) {
    // No IPTC group gives an empty container.
    return properties.iptc ? properties.iptc->data().iptc : Exiv2::IptcData();
}

} // namespace vrix
