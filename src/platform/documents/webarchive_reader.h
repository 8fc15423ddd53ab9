#pragma once
// Reads a web archive (a property list whose main resource holds a page's HTML) into styled
// text through the HTML reader, with the style sheets the archive keeps beside the page.

#include "platform/documents/html_reader.h"
#include "platform/text/attributed_string.h"

#include <string>
#include <string_view>
#include <vector>

namespace vrix {

struct WebArchiveResource {
    std::string data;         // WebMainResource → WebResourceData
    std::string encodingName; // WebResourceTextEncodingName, may be empty
    std::string url;          // WebResourceURL, may be empty
    // The archive's style sheets (WebSubresources of type text/css), in UTF-8.
    std::vector<LinkedStyleSheet> styleSheets;
};

// Throws DocumentError when the data is no property list or has no main resource data.
WebArchiveResource webArchiveMainResource(std::string_view bytes);

AttributedString readWebArchive(std::string_view bytes);

} // namespace vrix
