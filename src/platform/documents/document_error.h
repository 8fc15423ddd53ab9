#pragma once
// The one failure the document readers and writers report: the file cannot be turned into
// styled text (or the styled text into bytes). The engine maps it to its own error kinds.

#include <stdexcept>
#include <string>

namespace vrix {

class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace vrix
