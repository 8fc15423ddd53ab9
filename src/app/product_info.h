#pragma once
// The product's public facts, kept in one place: the About panel, the Help menu, the settings
// window and the legal documents' fallback text all read them from here.

#include <string_view>

namespace vrix::product {

inline constexpr std::string_view title = "Vrix Converter";
inline constexpr std::string_view supportEmail = "support@vrix-converter.example";
inline constexpr std::string_view website = "https://vrix-converter.example";

} // namespace vrix::product
