/*
 * Builds the document text font from the options' family and size, with neither bold nor italic.
 */
#include "platform/text/font.h"

#include "model/options.h"

namespace vrix {

Font textFont(const DocumentOptions& options) {
    return Font{std::string(fontFamily(options.font)), options.fontSize, false, false};
}

} // namespace vrix
