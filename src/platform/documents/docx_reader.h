#pragma once
// Reads Word (Office Open XML) documents into styled text: paragraphs and runs with their
// direct and style-based formatting, headings, list markers, tables as tab-separated lines.

#include "platform/text/attributed_string.h"

#include <string_view>

namespace vrix {

// Throws DocumentError when the package or its main part cannot be read.
AttributedString readDocx(std::string_view bytes);

} // namespace vrix
