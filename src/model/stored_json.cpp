/*
 * Reads the stored JSON of settings and presets. parse bounds the text's size and its nesting
 * before building a tree. The member lookups find keys, and each typed reader checks one value's
 * JSON type and range. A reader either returns the value or throws std::invalid_argument, with a
 * message that joins the key and what was expected. dump writes a tree back in compact form.
 */
#include "model/stored_json.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace vrix::stored {

namespace {

// Derives from std::invalid_argument, so a caller that catches the readers' refusals also catches
// excessive nesting.
struct TooDeep : std::invalid_argument {
    TooDeep() : std::invalid_argument("nested too deeply") {}
};

[[noreturn]] void refuse(const char* key, const char* expected) {
    throw std::invalid_argument(std::string(key) + ": expected " + expected);
}

} // namespace

nlohmann::json parse(std::string_view text) {
    if (text.size() > maxStoredBytes)
        throw std::invalid_argument("stored JSON too large");
    // Stops at the first container that opens too deep, before it is built.
    auto guard = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // Only the start of an object or array is tested. Returning true keeps every value, so
        // within the limit the tree is built as usual.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth > maxDepth)
            throw TooDeep();
        return true;
    };
    return nlohmann::json::parse(text.begin(), text.end(), guard);
}

const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    // A key holding null counts as absent, so a stored null means the same as leaving the key out.
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

const nlohmann::json& requiredMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end())
        throw std::invalid_argument(std::string(key) + ": missing");
    return *found;
}

void requireObject(const nlohmann::json& value, const char* what) {
    if (!value.is_object())
        refuse(what, "an object");
}

int readInt(const nlohmann::json& value, const char* key) {
    // JSON integers only: 2.0, 1.5 and "2" are refused, as is anything outside int.
    if (value.is_number_unsigned()) {
        // Unsigned is tested first because is_number_integer is also true for unsigned values, and
        // those above the int64 range would not read correctly as std::int64_t. For example,
        // 3000000000 is above INT_MAX and is refused here.
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT_MAX))
            refuse(key, "an integer in range");
        return static_cast<int>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < INT_MIN || number > INT_MAX)
            refuse(key, "an integer in range");
        return static_cast<int>(number);
    }
    refuse(key, "an integer");
}

// Non-positive sizes come back as 0, and any size of 2^53 or more is refused. For example, -7
// gives 0 and 2048 gives 2048.
long long readMaxKB(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number >= static_cast<std::uint64_t>(maxKBLimit))
            refuse("maxKB", "a size limit below 2^53 kilobytes");
        return static_cast<long long>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= maxKBLimit)
            refuse("maxKB", "a size limit below 2^53 kilobytes");
        return number < 1 ? 0 : number;
    }
    refuse("maxKB", "an integer");
}

double readReal(const nlohmann::json& value, const char* key) {
    if (!value.is_number())
        refuse(key, "a number");
    const double number = value.get<double>();
    // An out-of-range literal such as 1e400 parses as infinity: not a stored number.
    if (!std::isfinite(number))
        refuse(key, "a finite number");
    return number;
}

bool readBool(const nlohmann::json& value, const char* key) {
    if (!value.is_boolean())
        refuse(key, "a boolean");
    return value.get<bool>();
}

std::string readString(const nlohmann::json& value, const char* key) {
    if (!value.is_string())
        refuse(key, "a string");
    return value.get<std::string>();
}

std::string dump(const nlohmann::json& value) {
    // Indent -1 gives one line with no spacing, and false keeps non-ASCII characters as UTF-8
    // instead of escaping them.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace vrix::stored
