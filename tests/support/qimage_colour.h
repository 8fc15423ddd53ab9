#pragma once
// The mean colour of a picture as the interface shows it, for comparing with a source read
// colour-managed.
#include "support/colour_fixtures.h"

#include <QImage>

namespace vrix::testing {

inline Colour meanOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Colour sum{};
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            sum[0] += qRed(pixel);
            sum[1] += qGreen(pixel);
            sum[2] += qBlue(pixel);
        }
    for (double& value : sum)
        value /= static_cast<double>(rgb.width()) * rgb.height();
    return sum;
}

} // namespace vrix::testing
