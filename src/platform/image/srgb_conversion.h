#pragma once
// 8-bit RGB pixels in a matrix-and-curves profile (Display P3, Adobe RGB and nearly every
// profile a photo carries) converted to sRGB, relative colorimetric, through tables made once
// per profile from what lcms2 reads in it: its tone curves and its colorants. Some four times
// faster than an lcms2 transform of 8-bit pixels, which goes through a colour lookup table, for
// the same result within one step.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace vrix {

class SrgbConversion {
public:
    // Nothing when the profile is not an RGB matrix-and-curves profile lcms2 reads.
    static std::unique_ptr<const SrgbConversion> fromProfile(const std::string& bytes);

    // Converts `count` pixels of `bands` bytes (3 RGB or 4 RGBA, alpha copied).
    void apply(const unsigned char* in, unsigned char* out, std::size_t count, int bands) const;

private:
    static constexpr std::size_t outputSteps = 16384; // linear light, 14 bits

    std::array<std::array<float, 256>, 3> linear_{};   // each channel's tone curve
    std::array<float, 9> matrix_{};                    // to linear sRGB, row-major
    std::array<unsigned char, outputSteps> encoded_{}; // linear to sRGB's curve
};

} // namespace vrix
