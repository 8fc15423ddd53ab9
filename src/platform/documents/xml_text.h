#pragma once
// Escaping text for XML and HTML output.

#include <string>
#include <string_view>

namespace vrix {

// Appends text with &, <, > and " escaped, leaving out the control characters XML forbids.
void appendXmlEscaped(std::string& out, std::string_view text);

// "#rrggbb" for a colour's components.
std::string hexColorText(double red, double green, double blue, bool withHash);

} // namespace vrix
