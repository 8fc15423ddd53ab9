#include "platform/image/orc_version.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

// orc.h declares its version function without C linkage.
extern "C" {
#include <orc/orc.h>
}

namespace vrix {

namespace {

// The dot-separated numbers of a version, or nothing when any part is not a plain number.
std::vector<unsigned> versionNumbers(std::string_view version) {
    std::vector<unsigned> numbers;
    while (true) {
        const std::size_t dot = version.find('.');
        const std::string_view part = version.substr(0, dot);
        unsigned number = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (part.empty() || error != std::errc() || end != part.data() + part.size())
            return {};
        numbers.push_back(number);
        if (dot == std::string_view::npos)
            return numbers;
        version.remove_prefix(dot + 1);
    }
}

} // namespace

bool orcFreesCodeSafely(std::string_view version) {
    const std::vector<unsigned> numbers = versionNumbers(version);
    if (numbers.empty())
        return false;
    const unsigned firstSafe[] = {0, 4, 34};
    return !std::lexicographical_compare(numbers.begin(), numbers.end(), std::begin(firstSafe),
                                         std::end(firstSafe));
}

std::string_view installedOrcVersion() {
    const char* version = orc_version_string();
    return version != nullptr ? version : "";
}

} // namespace vrix
