#pragma once
// Reads a web archive (a property list whose main resource holds a page's HTML) into styled
// text through the HTML reader.

#include "platform/text/attributed_string.h"

#include <string>
#include <string_view>

namespace vrix {

struct WebArchiveResource {
    std::string data;         // WebMainResource → WebResourceData
    std::string encodingName; // WebResourceTextEncodingName, may be empty
};

// Throws DocumentError when the data is no property list or has no main resource data.
WebArchiveResource webArchiveMainResource(std::string_view bytes);

AttributedString readWebArchive(std::string_view bytes);

} // namespace vrix
