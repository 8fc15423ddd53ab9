#include "platform/image/srgb_conversion.h"

#include <cmath>
#include <lcms2.h>
#include <limits>

namespace vrix {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

void silent(cmsContext, cmsUInt32Number, const char*) {}

cmsContext quietContext() {
    static const cmsContext context = [] {
        const cmsContext made = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(made, silent);
        return made;
    }();
    return context;
}

const cmsTagSignature colorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                         cmsSigBlueColorantTag};
const cmsTagSignature curveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

using Matrix = std::array<double, 9>;

// The colorants as the columns of the matrix from linear RGB to the connection space's XYZ.
bool colorantMatrix(void* profile, Matrix& matrix) {
    for (int column = 0; column < 3; ++column) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, colorantTags[column]));
        if (xyz == nullptr)
            return false;
        matrix[static_cast<std::size_t>(column)] = xyz->X;
        matrix[static_cast<std::size_t>(3 + column)] = xyz->Y;
        matrix[static_cast<std::size_t>(6 + column)] = xyz->Z;
    }
    return true;
}

bool inverted(const Matrix& m, Matrix& inverse) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!(std::fabs(det) > 1e-12))
        return false;
    inverse = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
               (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
               (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
               (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
               (m[0] * m[4] - m[1] * m[3]) / det};
    return true;
}

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix result{};
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column)
            for (std::size_t k = 0; k < 3; ++k)
                result[row * 3 + column] += a[row * 3 + k] * b[k * 3 + column];
    return result;
}

// sRGB's tone curve (IEC 61966-2-1) from linear light.
double srgbEncoded(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

} // namespace

std::unique_ptr<const SrgbConversion> SrgbConversion::fromProfile(const std::string& bytes) {
    if (bytes.size() < 132 || bytes.size() > std::numeric_limits<cmsUInt32Number>::max())
        return nullptr;
    const ProfileHandle profile(cmsOpenProfileFromMemTHR(
        quietContext(), bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigRgbData ||
        !cmsIsMatrixShaper(profile.get()))
        return nullptr;
    const ProfileHandle srgb(cmsCreate_sRGBProfileTHR(quietContext()));
    Matrix source{}, target{}, toTarget{};
    if (!colorantMatrix(profile.get(), source) || !colorantMatrix(srgb.get(), target) ||
        !inverted(target, toTarget))
        return nullptr;

    auto made = std::unique_ptr<SrgbConversion>(new SrgbConversion());
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const auto* curve =
            static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), curveTags[channel]));
        if (curve == nullptr)
            return nullptr;
        for (std::size_t value = 0; value < 256; ++value)
            made->linear_[channel][value] =
                cmsEvalToneCurveFloat(curve, static_cast<float>(value) / 255.0f);
    }
    const Matrix combined = product(toTarget, source);
    for (std::size_t i = 0; i < 9; ++i)
        made->matrix_[i] = static_cast<float>(combined[i]);
    for (std::size_t step = 0; step < outputSteps; ++step)
        made->encoded_[step] = static_cast<unsigned char>(
            std::lround(255.0 * srgbEncoded(static_cast<double>(step) / (outputSteps - 1))));
    return made;
}

void SrgbConversion::apply(const unsigned char* in, unsigned char* out, std::size_t count,
                           int bands) const {
    const auto step = static_cast<std::size_t>(bands);
    const auto& m = matrix_;
    constexpr float top = static_cast<float>(outputSteps - 1);
    // Written so that a damaged profile's NaN or infinity lands on an end of the table.
    const auto encode = [this](float linear) {
        if (!(linear > 0.0f))
            return encoded_.front();
        if (!(linear < 1.0f))
            return encoded_.back();
        return encoded_[static_cast<std::size_t>(linear * top + 0.5f)];
    };
    for (std::size_t i = 0; i < count; ++i, in += step, out += step) {
        const float r = linear_[0][in[0]];
        const float g = linear_[1][in[1]];
        const float b = linear_[2][in[2]];
        out[0] = encode(m[0] * r + m[1] * g + m[2] * b);
        out[1] = encode(m[3] * r + m[4] * g + m[5] * b);
        out[2] = encode(m[6] * r + m[7] * g + m[8] * b);
        if (step == 4)
            out[3] = in[3];
    }
}

} // namespace vrix
