#pragma once
// The properties of an image in a file: its pixel size, its orientation and its Exif, TIFF
// (first image directory), IPTC and GPS groups. Groups keep exiv2's typed values inside, so
// what is read can be written back unchanged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrix {

class MetadataGroup {
public:
    enum class Kind { exif, tiff, iptc, gps };

    explicit MetadataGroup(Kind kind);
    MetadataGroup(const MetadataGroup& other);
    MetadataGroup& operator=(const MetadataGroup& other);
    MetadataGroup(MetadataGroup&&) noexcept;
    MetadataGroup& operator=(MetadataGroup&&) noexcept;
    ~MetadataGroup();

    Kind kind() const { return kind_; }
    bool empty() const;
    // exiv2 key names: "Exif.Photo.DateTimeOriginal", "Exif.Image.Make", "Iptc.Application2.City",
    // "Exif.GPSInfo.GPSLatitude".
    std::vector<std::string> keys() const;
    std::optional<std::string> value(std::string_view key) const;
    void setInteger(std::string_view key, long value);
    void remove(std::string_view key);

    struct Data; // exiv2 containers, private to the image layer
    const Data& data() const { return *data_; }
    Data& data() { return *data_; }

private:
    Kind kind_;
    std::unique_ptr<Data> data_;
};

struct ImageProperties {
    int pixelWidth = 0; // as stored, before any orientation; 0 when unknown
    int pixelHeight = 0;
    int orientation = 0; // the top-level orientation, 1 to 8; 0 when absent
    std::optional<MetadataGroup> exif;
    std::optional<MetadataGroup> tiff;
    std::optional<MetadataGroup> iptc;
    std::optional<MetadataGroup> gps;

    // True when the source had no properties at all.
    bool empty() const {
        return pixelWidth == 0 && pixelHeight == 0 && orientation == 0 && !exif && !tiff && !iptc &&
               !gps;
    }
};

} // namespace vrix
