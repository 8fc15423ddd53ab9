#pragma once
// Reads HTML into styled text: blocks and inline emphasis, lists with their markers, tables as
// tab-separated lines, and what the page's style sheets and style="" attributes say of weight,
// slant, lines, colour, size, family, alignment, margins, indents and list markers (the cascade
// of css_style_sheet.h). Scripts are dropped. The text encoding comes from a byte-order mark,
// the page's meta charset, the given name, or detection, in that order.

#include "platform/documents/html_style_sheets.h"
#include "platform/text/attributed_string.h"

#include <string>
#include <string_view>
#include <vector>

namespace vrix {

// Tags nested deeper than this are dropped before parsing (their text is kept): the HTML5 tree
// builder takes quadratic time in the nesting depth.
inline constexpr int maxHtmlNesting = 512;

// encodingName: a charset the container declares (web archives), or empty. pageUrl: the
// page's address, against which its <link> elements are resolved to find linkedSheets.
AttributedString readHtml(std::string_view bytes, const std::string& encodingName = {},
                          const std::string& pageUrl = {},
                          const std::vector<LinkedStyleSheet>& linkedSheets = {});

// The input with tags past the nesting cap removed (exposed for tests).
std::string limitHtmlNesting(std::string_view html, int maxDepth);

} // namespace vrix
