#include "platform/image/image_destination.h"

#include "platform/image/exiv2_data.h"
#include "platform/image/gif_encoder.h"
#include "platform/image/heic_encoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <zlib.h>

namespace vrix {

namespace {

using vips::VImage;

constexpr std::size_t imageTypeCount = 6;

std::size_t indexOf(ImageType type) {
    return static_cast<std::size_t>(type);
}

std::array<std::atomic<bool>, imageTypeCount> pretendedMissing{};

// Whether the library behind each type can make its encoder: libheif's HEVC encoder, and
// libvips's buffer savers; GIF and BMP are encoded here (libimagequant is linked in).
bool canCreateEncoder(ImageType type) {
    const auto hasSaver = [](const char* name) {
        return vips_type_find("VipsOperation", name) != 0;
    };
    switch (type) {
    case ImageType::png:
        return hasSaver("pngsave_buffer");
    case ImageType::jpeg:
        return hasSaver("jpegsave_buffer");
    case ImageType::tiff:
        return hasSaver("tiffsave_buffer");
    case ImageType::heic:
        return heicEncoderUsable();
    case ImageType::gif:
    case ImageType::bmp:
        return true;
    }
    return false;
}

int qualityFactor(std::optional<double> quality) {
    const double q = quality.value_or(0.85);
    if (!(q == q)) // NaN
        return 85;
    return static_cast<int>(std::lround(std::clamp(q * 100.0, 1.0, 100.0)));
}

std::string takeBlob(VipsBlob* blob, std::size_t room = 0) {
    if (blob == nullptr)
        throw ImageError("encoder returned nothing");
    std::size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    std::string bytes;
    bytes.reserve(length + room);
    bytes.assign(static_cast<const char*>(data), length);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    return bytes;
}

void putLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Classic Windows bitmap: 40-byte info header, rows bottom-up padded to four bytes, 24-bit BGR
// or 8-bit with a grey palette.
std::string encodeBmp(const VImage& image) {
    VImage pixels = image;
    const bool grey = pixels.bands() <= 2;
    const int colourBands = grey ? 1 : 3;
    if (pixels.bands() > colourBands)
        pixels = pixels.extract_band(0, VImage::option()->set("n", colourBands));
    const std::uint32_t width = static_cast<std::uint32_t>(pixels.width());
    const std::uint32_t height = static_cast<std::uint32_t>(pixels.height());
    const std::uint64_t rowBytes = (std::uint64_t{width} * colourBands + 3) / 4 * 4;
    const std::uint32_t paletteBytes = grey ? 256 * 4 : 0;
    const std::uint64_t imageBytes = rowBytes * height;
    const std::uint64_t fileBytes = 14 + 40 + paletteBytes + imageBytes;
    if (fileBytes > 0xFFFFFFFFu)
        throw ImageError("image too large for BMP");

    const unsigned char* source = pixelData(pixels);

    std::string out;
    out.reserve(static_cast<std::size_t>(fileBytes));
    out += "BM";
    putLittle(out, static_cast<std::uint32_t>(fileBytes), 4);
    putLittle(out, 0, 4);
    putLittle(out, 14 + 40 + paletteBytes, 4);
    putLittle(out, 40, 4);
    putLittle(out, width, 4);
    putLittle(out, height, 4);
    putLittle(out, 1, 2);
    putLittle(out, grey ? 8 : 24, 2);
    putLittle(out, 0, 4); // no compression
    putLittle(out, static_cast<std::uint32_t>(imageBytes), 4);
    putLittle(out, 2835, 4); // 72 dpi
    putLittle(out, 2835, 4);
    putLittle(out, grey ? 256 : 0, 4);
    putLittle(out, 0, 4);
    if (grey)
        for (std::uint32_t level = 0; level < 256; ++level)
            putLittle(out, level | level << 8 | level << 16, 4);

    const std::size_t packed = std::size_t{width} * static_cast<std::size_t>(colourBands);
    std::string row(static_cast<std::size_t>(rowBytes), '\0');
    for (std::uint32_t y = height; y-- > 0;) {
        const unsigned char* line = source + packed * y;
        if (grey) {
            std::memcpy(row.data(), line, packed);
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                row[3 * x] = static_cast<char>(line[3 * x + 2]);
                row[3 * x + 1] = static_cast<char>(line[3 * x + 1]);
                row[3 * x + 2] = static_cast<char>(line[3 * x]);
            }
        }
        out += row;
    }
    return out;
}

// The Exif block as HEIF carries it: "Exif\0\0" then the TIFF structure.
std::string exifBlob(const Exiv2::ExifData& exif) {
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    std::string result("Exif\0\0", 6);
    result.append(reinterpret_cast<const char*>(blob.data()), blob.size());
    return result;
}

std::uint32_t crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void putBig(std::string& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The IPTC group as an XMP packet (the IPTC Core properties, by exiv2's standard IIM to XMP
// mapping), for the formats that have no place for an IPTC-IIM block: XMP is where PNG and HEIF
// carry IPTC data. Empty when there is nothing to carry.
std::string iptcAsXmp(const Exiv2::IptcData& iptc) {
    if (iptc.empty())
        return {};
    Exiv2::XmpData xmp;
    Exiv2::copyIptcToXmp(iptc, xmp);
    // exiv2's mapping leaves out the date created (IIM 2:55, with its time 2:60), which IPTC
    // Core keeps as photoshop:DateCreated.
    const auto date = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.DateCreated"));
    if (date != iptc.end() &&
        xmp.findKey(Exiv2::XmpKey("Xmp.photoshop.DateCreated")) == xmp.end()) {
        std::string value = date->toString(); // YYYY-MM-DD
        const auto time = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.TimeCreated"));
        if (time != iptc.end())
            value.append("T").append(time->toString()); // HH:MM:SS+HH:MM
        xmp["Xmp.photoshop.DateCreated"] = value;
    }
    std::string packet;
    if (xmp.empty() || Exiv2::XmpParser::encode(packet, xmp) != 0)
        throw ImageError("IPTC could not be written as XMP");
    return packet;
}

// One PNG chunk: length, type, data, CRC of type and data.
std::string pngChunk(std::string_view type, std::string_view data) {
    std::string body(type);
    body.append(data);
    std::string chunk;
    putBig(chunk, static_cast<std::uint32_t>(data.size()));
    chunk += body;
    putBig(chunk, crc32(body));
    return chunk;
}

// Room kept after the encoded PNG so its metadata chunks go in without copying the whole file.
constexpr std::size_t pngExifRoom = 64 * 1024;

// The colour profile as an iCCP chunk: a name, compression method 0, the zlib-compressed
// profile.
std::string iccpChunk(const std::string& icc) {
    uLongf length = compressBound(static_cast<uLong>(icc.size()));
    std::string data("ICC Profile\0\0", 13);
    const std::size_t start = data.size();
    data.resize(start + length);
    if (compress2(reinterpret_cast<Bytef*>(data.data() + start), &length,
                  reinterpret_cast<const Bytef*>(icc.data()), static_cast<uLong>(icc.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw ImageError("colour profile could not be compressed");
    data.resize(start + length);
    return pngChunk("iCCP", data);
}

// The colour profile right after the header (it must come before the image data), then the
// Exif block as an eXIf chunk, where readers look for it first, and the XMP packet as the
// uncompressed iTXt chunk "XML:com.adobe.xmp" after it.
std::string withPngMetadata(std::string png, const Exiv2::ExifData& exif, const std::string& xmp,
                            const std::string& icc) {
    constexpr std::size_t headerEnd = 8 + 4 + 4 + 13 + 4;
    if (exif.empty() && xmp.empty() && icc.empty())
        return png;
    if (png.size() < headerEnd || png.compare(12, 4, "IHDR") != 0)
        throw ImageError("unexpected PNG layout");
    std::string chunks;
    if (!icc.empty())
        chunks += iccpChunk(icc);
    if (!exif.empty()) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        chunks += pngChunk(
            "eXIf", std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
    }
    if (!xmp.empty()) {
        // Keyword, then no compression (flag and method 0), no language tag and no translated
        // keyword, each of the three ended by a NUL, then the text.
        std::string text("XML:com.adobe.xmp\0\0\0\0\0", 22);
        text += xmp;
        chunks += pngChunk("iTXt", text);
    }
    png.insert(headerEnd, chunks);
    return png;
}

// Writes exactly the chosen metadata and colour profile (none when empty) into encoded JPEG or
// TIFF bytes.
std::string withMetadata(const std::string& encoded, const Exiv2::ExifData& exif,
                         const Exiv2::IptcData& iptc, const std::string& icc) {
    if (exif.empty() && iptc.empty() && icc.empty())
        return encoded;
    try {
        auto file = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(encoded.data()),
                                              static_cast<long>(encoded.size()));
        file->readMetadata();
        file->setExifData(exif);
        file->setIptcData(iptc);
        if (!icc.empty()) {
            Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(icc.data()),
                                   static_cast<long>(icc.size()));
            file->setIccProfile(profile, false);
        }
        file->writeMetadata();
        Exiv2::BasicIo& io = file->io();
        io.seek(0, Exiv2::BasicIo::beg);
        const long size = static_cast<long>(io.size());
        std::string result(static_cast<std::size_t>(size), '\0');
        if (io.read(reinterpret_cast<Exiv2::byte*>(result.data()), size) != size)
            throw ImageError("metadata could not be written");
        return result;
    } catch (const ImageError&) {
        throw;
    } catch (const std::exception& error) {
        throw ImageError(std::string("metadata could not be written: ") + error.what());
    }
}

} // namespace

bool encoderAvailable(ImageType type) {
    static const std::array<bool, imageTypeCount> available = [] {
        initializeImaging();
        std::array<bool, imageTypeCount> found{};
        for (ImageType each : {ImageType::png, ImageType::jpeg, ImageType::heic, ImageType::tiff,
                               ImageType::gif, ImageType::bmp})
            found[indexOf(each)] = canCreateEncoder(each);
        return found;
    }();
    return available[indexOf(type)] && !pretendedMissing[indexOf(type)].load();
}

void pretendEncoderMissing(ImageType type, bool missing) {
    pretendedMissing[indexOf(type)].store(missing);
}

ImageDestination::ImageDestination(ImageType type) : type_(type) {
    if (!encoderAvailable(type))
        throw EncoderUnavailable("no encoder for this image type");
}

void ImageDestination::addImage(const Image& image, ImageProperties properties,
                                std::optional<double> quality) {
    image_ = image;
    properties_ = std::move(properties);
    quality_ = quality;
    added_ = true;
}

std::string ImageDestination::finalize() const {
    initializeImaging();
    if (!added_ || image_.isNull())
        throw ImageError("no image added");
    try {
        // GIF and BMP carry no colour profile: their pixels are sRGB. The other types carry the
        // image's profile, when it has one.
        const Image picture =
            type_ == ImageType::gif || type_ == ImageType::bmp ? inSrgb(image_) : image_;
        const std::string icc = picture.profile() ? picture.profile()->bytes() : std::string();
        const VImage& image = picture.vips();
        const Exiv2::ExifData exif = exifToWrite(properties_);
        switch (type_) {
        case ImageType::jpeg: {
            VImage opaque = image;
            if (picture.hasAlpha())
                opaque = image.extract_band(0, VImage::option()->set("n", image.bands() - 1));
            const std::string bytes = takeBlob(opaque.jpegsave_buffer(
                VImage::option()->set("Q", qualityFactor(quality_))->set("strip", true)));
            return withMetadata(bytes, exif, iptcToWrite(properties_), icc);
        }
        case ImageType::png: {
            // Level 2 with the "sub" filter: about three times faster than libpng's default
            // level 6 with adaptive filtering, for files some 4 % larger.
            return withPngMetadata(
                takeBlob(image.pngsave_buffer(VImage::option()
                                                  ->set("compression", 2)
                                                  ->set("filter", VIPS_FOREIGN_PNG_FILTER_SUB)
                                                  ->set("strip", true)),
                         pngExifRoom),
                exif, iptcAsXmp(iptcToWrite(properties_)), icc);
        }
        case ImageType::tiff: {
            const std::string bytes = takeBlob(
                image.tiffsave_buffer(VImage::option()
                                          ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW)
                                          ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL)
                                          ->set("strip", true)));
            return withMetadata(bytes, exif, iptcToWrite(properties_), icc);
        }
        case ImageType::heic:
            return encodeHeic(image, qualityFactor(quality_),
                              exif.empty() ? std::string() : exifBlob(exif),
                              iptcAsXmp(iptcToWrite(properties_)), icc);
        case ImageType::gif:
            return encodeGif(image);
        case ImageType::bmp:
            return encodeBmp(image);
        }
    } catch (const vips::VError& error) {
        vips_error_clear();
        throw ImageError(error.what());
    }
    throw ImageError("unknown image type");
}

} // namespace vrix
