#pragma once
// 8-bit RGB pixels in an embedded profile converted to sRGB, relative colorimetric, by lcms2
// transforms made once per profile and shared by every thread. For a matrix-and-curves profile
// (Display P3, Adobe RGB and nearly every profile a photo carries) lcms2 optimises an 8-bit
// transform into tables of its curves and matrix.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace vrix {

class SrgbConversion {
public:
    // Nothing when the bytes are not a matrix-and-curves RGB profile lcms2 can convert to sRGB
    // through.
    static std::unique_ptr<const SrgbConversion> fromProfile(const std::string& bytes);

    ~SrgbConversion();
    SrgbConversion(const SrgbConversion&) = delete;
    SrgbConversion& operator=(const SrgbConversion&) = delete;

    // Converts `count` pixels of `bands` bytes (3 RGB or 4 RGBA, alpha copied). Safe to call
    // from several threads at once. False, with nothing written, when lcms2 could not make the
    // transform for these pixels.
    bool apply(const unsigned char* in, unsigned char* out, std::size_t count, int bands) const;

private:
    SrgbConversion() = default;

    std::string bytes_;
    // Without lcms2's one-pixel cache, which is not safe to share between threads. The one for
    // pixels with alpha is made on first use: most photos have none, and each costs milliseconds.
    void* rgb_ = nullptr;
    mutable std::once_flag rgbaMade_;
    mutable void* rgba_ = nullptr;
};

} // namespace vrix
