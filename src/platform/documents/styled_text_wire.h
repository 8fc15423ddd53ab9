#pragma once
// A compact byte form of styled text, for handing a reader's result from a child process to
// its parent. The reading side checks every length against the data.

#include "platform/text/attributed_string.h"

#include <optional>
#include <string>
#include <string_view>

namespace vrix {

std::string encodeStyledText(const AttributedString& text);

// Nothing when the bytes are not a whole, well-formed encoding.
std::optional<AttributedString> decodeStyledText(std::string_view bytes);

} // namespace vrix
