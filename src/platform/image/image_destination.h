#pragma once
// An encoder for one image of one of the six still-image types, into memory or into a file.

#include "platform/image/image.h"
#include "platform/image/image_properties.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vrix {

enum class ImageType { png, jpeg, heic, tiff, gif, bmp };

// No encoder for the type can be created on this machine (a libheif without an HEVC encoder, a
// libvips built without the saver).
class EncoderUnavailable : public ImageError {
public:
    using ImageError::ImageError;
};

// True when an encoder for the type can be created here.
bool encoderAvailable(ImageType type);

// For tests only: the type's encoder counts as missing (true) or as it really is (false).
void pretendEncoderMissing(ImageType type, bool missing);

class ImageDestination {
public:
    // Throws EncoderUnavailable when no encoder for the type can be created.
    explicit ImageDestination(ImageType type);

    ImageType type() const { return type_; }

    // The image to write with exactly these properties: the Exif, TIFF, IPTC and GPS groups
    // present are written (as far as the type holds them) and the orientation when it is
    // above 0. quality (0 to 1) is used by JPEG and HEIC only.
    void addImage(const Image& image, ImageProperties properties, std::optional<double> quality);

    // Encodes the image added. Throws ImageError.
    std::string finalize() const;

private:
    ImageType type_;
    Image image_;
    ImageProperties properties_;
    std::optional<double> quality_;
    bool added_ = false;
};

} // namespace vrix
