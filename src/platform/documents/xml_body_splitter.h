#pragma once
// Cuts a large XML document into the elements directly inside its body element (DOCX's
// <w:body>), fed piece by piece, so each can be parsed on its own: the whole document never
// has to sit in memory as one tree. Every element comes back wrapped in a copy of the root
// start tag, so its namespace declarations still apply.

#include <functional>
#include <string>
#include <string_view>

namespace vrix {

class XmlBodySplitter {
public:
    // element receives a small, well-formed document: root start tag, one element, root end.
    explicit XmlBodySplitter(std::function<void(std::string&)> element)
        : element_(std::move(element)) {}

    void feed(std::string_view chunk);
    // Throws DocumentError when the data ended before the body closed or never had one.
    void finish();

private:
    void scan();

    std::function<void(std::string&)> element_;
    std::string buffer_;
    size_t pos_ = 0;
    size_t elementStart_ = std::string::npos;
    int depth_ = 0;
    enum class Phase { beforeRoot, beforeBody, inBody, done } phase_ = Phase::beforeRoot;
    std::string rootStart_;
    std::string rootName_;
};

} // namespace vrix
