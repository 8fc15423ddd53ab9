#pragma once
// Reads HTML into styled text: blocks and inline emphasis, lists with their markers, tables as
// tab-separated lines, inline style colour, size, family, weight and alignment. Scripts and
// style sheets are dropped. The text encoding comes from a byte-order mark, the page's meta
// charset, the given name, or detection, in that order.

#include "platform/text/attributed_string.h"

#include <string>
#include <string_view>

namespace vrix {

// Tags nested deeper than this are dropped before parsing (their text is kept): the HTML5 tree
// builder takes quadratic time in the nesting depth.
inline constexpr int maxHtmlNesting = 512;

// encodingName: a charset the container declares (web archives), or empty.
AttributedString readHtml(std::string_view bytes, const std::string& encodingName = {});

// The input with tags past the nesting cap removed (exposed for tests).
std::string limitHtmlNesting(std::string_view html, int maxDepth);

} // namespace vrix
