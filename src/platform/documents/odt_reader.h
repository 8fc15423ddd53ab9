#pragma once
// Reads OpenDocument text (ODT) into styled text: paragraphs, headings, spans with their
// automatic and named styles, lists with markers, tables as tab-separated lines.

#include "platform/text/attributed_string.h"

#include <string_view>

namespace vrix {

// Throws DocumentError when the package or its content cannot be read.
AttributedString readOdt(std::string_view bytes);

} // namespace vrix
