#pragma once
// The style sheets of a parsed page: its <style> elements, and the sheets its <link> elements
// name when the page came with them (a web archive's subresources). Nothing is fetched.

#include "platform/documents/css_style_sheet.h"

#include <gumbo.h>
#include <string>
#include <string_view>
#include <vector>

namespace vrix {

// A style sheet that came with the page: its address and its text in UTF-8.
struct LinkedStyleSheet {
    std::string url;
    std::string css;
};

// The page's sheet: linked sheets that no <link> names come first (a sheet's @import brings
// them in before its own rules), then the <style> elements and linked sheets in document
// order. Alternate sheets, and those for print or other media, are left out.
CssStyleSheet pageStyleSheet(const GumboNode* root, const std::string& pageUrl,
                             const std::vector<LinkedStyleSheet>& linked);

// href resolved against the page's address (RFC 3986, for the forms pages use), without its
// fragment; href as it is when the base is no absolute address.
std::string resolveUrl(std::string_view base, std::string_view href);

} // namespace vrix
