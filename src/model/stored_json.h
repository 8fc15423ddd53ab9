#pragma once
// Reading helpers for the stored JSON of settings and presets. Every reader throws
// std::invalid_argument (or a nlohmann::json exception) on a value it refuses; the public
// decoders catch everything and give nothing instead.

#include "model/enum_table.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vrix::stored {

// Far above anything the application writes; larger input is refused before parsing.
inline constexpr std::size_t maxStoredBytes = 8 * 1024 * 1024;
// The stored forms nest three levels deep; the guard keeps hostile nesting out.
inline constexpr int maxDepth = 32;
// A size limit at or above this many kilobytes is refused, so that the byte budget
// (kilobytes times 1024) and its doubles stay exact and never overflow.
inline constexpr long long maxKBLimit = 1LL << 53;

// Parses stored text with the size and nesting guards; throws on any failure.
nlohmann::json parse(std::string_view text);

// The value of a key, or nullptr when the key is missing or holds null.
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key);
// The value of a key that must be there (null included: the type readers refuse it).
const nlohmann::json& requiredMember(const nlohmann::json& object, const char* key);

void requireObject(const nlohmann::json& value, const char* what);

int readInt(const nlohmann::json& value, const char* key);
long long readMaxKB(const nlohmann::json& value);
double readReal(const nlohmann::json& value, const char* key);
bool readBool(const nlohmann::json& value, const char* key);
std::string readString(const nlohmann::json& value, const char* key);

template <typename E> E readEnum(const nlohmann::json& value, const char* key) {
    if (!value.is_string())
        throw std::invalid_argument(std::string(key) + ": expected a string");
    if (auto parsed = fromRawValue<E>(value.get_ref<const std::string&>()))
        return *parsed;
    throw std::invalid_argument(std::string(key) + ": unknown value");
}

// Compact UTF-8; a string that is not valid UTF-8 is written with replacement characters
// rather than failing the whole write.
std::string dump(const nlohmann::json& value);

} // namespace vrix::stored
