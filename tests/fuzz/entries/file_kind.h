#pragma once
// Kind detection and the compatibility rule on arbitrary names (any bytes, invalid UTF-8,
// separators, dots): no crash, and no kind without an extension.

#include "fuzz/fuzz_support.h"
#include "model/enum_table.h"
#include "model/file_kind.h"

namespace vrix::fuzz {

inline void fuzzFileKind(std::string_view data) {
    const std::filesystem::path location{std::string(data)};
    const FileKind kind = fileKind(location);
    const std::string extension = lowercaseExtension(location);
    if (extension.empty() && kind != FileKind::unsupported)
        fuzzFailure("a name without an extension has a kind");
    for (const OutputFormat format : allCases<OutputFormat>())
        for (const bool sizeLimit : {false, true})
            (void)unavailableReason(format, location, sizeLimit, kind);
}

} // namespace vrix::fuzz
