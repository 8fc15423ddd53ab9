/*
 * Builds small test images pixel by pixel from a caller's colour function, encodes them to bytes
 * with libvips, and reads metadata back with Exiv2. makeImage feeds noiseImage. saveAs gives
 * taggedJpeg the plain JPEG that it then rewrites in memory with Exif and IPTC groups.
 * readMetadata, exifValue and hasGroup inspect what a file on disk carries, and decode and pixelAt
 * read pixels back from encoded bytes.
 */
#pragma once
// Small images made on the spot for the image tests, and readers to check what was written.

#include "platform/image/image.h"

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vrix::testing {

// The random number in the name keeps repeated or parallel runs in separate folders, and
// create_directories does nothing if the folder already exists. This function never removes the
// folder.
inline std::filesystem::path makeTempFolder(const std::string& tag) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vrix-" + tag + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    return folder;
}

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string.
inline std::string readFile(const std::filesystem::path& location) {
    std::ifstream in(location, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeFile(const std::filesystem::path& location, const std::string& bytes) {
    std::ofstream(location, std::ios::binary) << bytes;
}

// An image whose pixel (x, y) is colour(x, y) = {r, g, b[, a]}.
inline Image makeImage(int width, int height, int bands,
                       const std::function<std::vector<unsigned char>(int, int)>& colour) {
    std::vector<unsigned char> pixels;
    // One byte per band per pixel: for example, 4×2 pixels with 3 bands reserve 24 bytes.
    pixels.reserve(static_cast<std::size_t>(width * height * bands));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto value = colour(x, y);
            // Only the first bands values of each colour are copied, so colour must return at
            // least that many; an RGBA colour used with bands 3 loses its alpha. The y-outer,
            // x-inner loop order gives the row-major layout that fromPixels receives.
            pixels.insert(pixels.end(), value.begin(), value.begin() + bands);
        }
    return Image::fromPixels(pixels.data(), width, height, bands);
}

// Random colours: hard to compress, so sizes react to quality and scale.
inline Image noiseImage(int width, int height, unsigned seed = 7) {
    // A fixed seed gives the same image on every run. The lambda draws three numbers per pixel in
    // row order, so the content depends on both the seed and the size.
    std::mt19937 generator(seed);
    return makeImage(width, height, 3, [&](int, int) {
        return std::vector<unsigned char>{static_cast<unsigned char>(generator()),
                                          static_cast<unsigned char>(generator()),
                                          static_cast<unsigned char>(generator())};
    });
}

// libvips picks the encoder from the suffix. The glib-allocated buffer is copied into the string
// and then freed with g_free.
inline std::string saveAs(const Image& image, const char* suffix) {
    void* data = nullptr;
    std::size_t size = 0;
    image.vips().write_to_buffer(suffix, &data, &size);
    std::string bytes(static_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

// The members are copies built from the references Exiv2 returns, so they stay usable after the
// opened image is released at the end of readMetadata.
struct Metadata {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
};

inline Metadata readMetadata(const std::filesystem::path& location) {
    initializeImaging();
    auto file = Exiv2::ImageFactory::open(location.string());
    file->readMetadata();
    return {file->exifData(), file->iptcData()};
}

inline std::string exifValue(const Metadata& metadata, const std::string& key) {
    // An absent key gives an empty string, so an absent tag and an empty tag compare the same.
    const auto found = metadata.exif.findKey(Exiv2::ExifKey(key));
    return found == metadata.exif.end() ? std::string() : found->toString();
}

// Exif keys are family.group.tag, so the group of Exif.GPSInfo.GPSLatitude is GPSInfo.
inline bool hasGroup(const Metadata& metadata, const std::string& group) {
    for (const auto& datum : metadata.exif)
        if (datum.groupName() == group)
            return true;
    return false;
}

// A camera-like JPEG: orientation, Exif, TIFF, GPS and IPTC groups.
inline std::string taggedJpeg(const Image& image, int orientation,
                              const std::string& comment = {}) {
    // Exiv2 edits the metadata of an existing image, so a plain JPEG is encoded first. Opening it
    // from memory makes writeMetadata rewrite the in-memory stream rather than a file.
    const std::string plain = saveAs(image, ".jpg");
    auto file = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(plain.data()),
                                          static_cast<long>(plain.size()));
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Vrix Camera";
    // The integer casts choose the Exif types: uint16_t is stored as SHORT and uint32_t as LONG.
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:20:30";
    exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(image.width());
    exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(image.height());
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // GPS coordinates are rational triples of degrees, minutes and seconds.
    exif["Exif.GPSInfo.GPSLatitude"] = "45/1 30/1 0/1";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "9/1 11/1 0/1";
    // The description tag is written only for a non-empty comment, so a default call carries no
    // ImageDescription.
    if (!comment.empty())
        exif["Exif.Image.ImageDescription"] = comment;
    Exiv2::IptcData iptc;
    iptc["Iptc.Application2.City"] = "Milano";
    file->setExifData(exif);
    file->setIptcData(iptc);
    file->writeMetadata();
    auto& io = file->io();
    // After writeMetadata the stream holds the rewritten JPEG, and its position is not at the
    // start, so it is rewound before the whole of it is read.
    io.seek(0, Exiv2::BasicIo::beg);
    std::string bytes(static_cast<std::size_t>(io.size()), '\0');
    io.read(reinterpret_cast<Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
    return bytes;
}

inline vips::VImage decode(const std::string& bytes) {
    // new_from_buffer reads lazily from the caller's bytes; copy_memory decodes into memory now,
    // so the result stays usable once bytes is gone.
    return vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

// Returns one double per band, for example three values for an RGB image.
inline std::vector<double> pixelAt(const vips::VImage& image, int x, int y) {
    return image.getpoint(x, y);
}

} // namespace vrix::testing
