#pragma once
// Every stored enumeration of the model is written as its case name. Each enumeration
// specialises EnumTable with its cases in declaration order; the helpers below give the
// raw value, the case from a raw value (case-sensitive, nothing for an unknown string) and
// the list of cases for menus and pickers.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace vrix {

template <typename E>
struct EnumTable; // specialised next to each enumeration: static constexpr std::array cases{...}

template <typename E> constexpr auto allCases() {
    std::array<E, EnumTable<E>::cases.size()> result{};
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = EnumTable<E>::cases[i].first;
    return result;
}

template <typename E> constexpr std::string_view rawValue(E value) {
    for (const auto& [candidate, name] : EnumTable<E>::cases)
        if (candidate == value)
            return name;
    return {};
}

template <typename E> constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& [candidate, name] : EnumTable<E>::cases)
        if (name == text)
            return candidate;
    return std::nullopt;
}

} // namespace vrix
