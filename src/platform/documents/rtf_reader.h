#pragma once
// Reads RTF into styled text: fonts, colours, character emphasis, paragraph alignment, indents,
// spacing and tab stops; list markers; \uN with its fallback, \'hh in the document's code page;
// tables as tab-separated lines. Pictures, objects and ignorable destinations are skipped.

#include "platform/text/attributed_string.h"

#include <string_view>

namespace vrix {

// Groups nested deeper than this are read as if flat: their text is kept, their formatting
// changes apply to the enclosing group.
inline constexpr int maxRtfGroupDepth = 1000;

// Throws DocumentError when the data is not RTF.
AttributedString readRtf(std::string_view data);

} // namespace vrix
