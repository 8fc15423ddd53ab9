/*
 * Turns the document choices into numbers and a font family a renderer can use. Margins and fonts
 * fall back to the normal and sans-serif values if the enum holds a value outside its cases.
 */
#include "model/options.h"

#include <algorithm>

namespace vrix {

PageSize DocumentOptions::pageSize() const {
    double a = 0;
    double b = 0;
    switch (paper) {
    case Paper::a4:
        a = 595.28;
        b = 841.89;
        break;
    case Paper::a5:
        a = 419.53;
        b = 595.28;
        break;
    case Paper::letter:
        a = 612;
        b = 792;
        break;
    }
    // Sorting the two sides lets orientation alone decide the order. For example, A4 landscape
    // gives {841.89, 595.28}.
    const double shorter = std::min(a, b);
    const double longer = std::max(a, b);
    if (orientation == PageOrientation::landscape)
        return {longer, shorter};
    return {shorter, longer};
}

double DocumentOptions::marginPoints() const {
    switch (margins) {
    case MarginSize::small:
        return 28;
    case MarginSize::normal:
        return 56;
    case MarginSize::wide:
        return 85;
    }
    return 56;
}

std::string_view fontFamily(FontChoice font) {
    switch (font) {
    case FontChoice::system:
        return "sans-serif";
    case FontChoice::serif:
        return "serif";
    case FontChoice::monospaced:
        return "monospace";
    }
    return "sans-serif";
}

} // namespace vrix
