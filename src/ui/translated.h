#pragma once
// How texts reach the screen: every Italian interface text through the translator.
#include "localization/lingua.h"
#include <QString>

namespace vrix {

// The text in the interface language.
inline QString translatedText(const QString& italian) {
    return Lingua::translate(italian);
}

} // namespace vrix
