/*
 * Scans XML fed in chunks: feed appends to buffer_, and scan walks the tags from pos_ through the
 * phases before the root, before the body, inside it and done. Comments, CDATA, processing
 * instructions and declarations are skipped whole, and any construct that is not yet complete
 * stops the scan until the next feed. Each top-level body element is passed to the callback inside
 * the saved root tags, and finish only checks that the body closed.
 */
#include "platform/documents/xml_body_splitter.h"

#include "platform/documents/document_error.h"

#include <cstring>

namespace vrix {

namespace {

// The end of a tag starting at lt (the position of its '>'), honouring quoted attribute values.
size_t tagEnd(const std::string& s, size_t lt) {
    char quote = 0;
    for (size_t i = lt + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// The name after '<' and an optional '/', up to whitespace, '/' or '>': "<w:p w:rsidR="1">" gives
// "w:p".
std::string_view tagName(const std::string& s, size_t lt) {
    size_t start = lt + 1;
    if (start < s.size() && s[start] == '/')
        ++start;
    size_t end = start;
    while (end < s.size() && std::strchr(" \t\r\n/>", s[end]) == nullptr)
        ++end;
    return std::string_view(s).substr(start, end - start);
}

// Drops a prefix up to the first colon: "w:body" gives "body".
std::string_view local(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace

void XmlBodySplitter::feed(std::string_view chunk) {
    // Chunks that arrive after the body closed are not even buffered.
    if (phase_ == Phase::done)
        return;
    buffer_.append(chunk);
    scan();
}

void XmlBodySplitter::finish() {
    if (phase_ != Phase::done) {
        throw DocumentError("xml: the document body is incomplete");
    }
}

void XmlBodySplitter::scan() {
    while (phase_ != Phase::done) {
        const size_t lt = buffer_.find('<', pos_);
        if (lt == std::string::npos) {
            // Text with no '<' is passed over, and the next feed resumes the search at the
            // buffer's end.
            pos_ = buffer_.size();
            break;
        }
        size_t end = std::string::npos;
        bool markup = false; // a comment, CDATA, processing instruction or declaration
        if (buffer_.compare(lt, 4, "<!--") == 0) {
            const size_t close = buffer_.find("-->", lt + 4);
            // end is the index of the construct's final '>'; for "-->" that is close + 2.
            end = close == std::string::npos ? close : close + 2;
            markup = true;
        } else if (buffer_.compare(lt, 9, "<![CDATA[") == 0) {
            const size_t close = buffer_.find("]]>", lt + 9);
            end = close == std::string::npos ? close : close + 2;
            markup = true;
        } else if (buffer_.compare(lt, 2, "<?") == 0) {
            const size_t close = buffer_.find("?>", lt + 2);
            end = close == std::string::npos ? close : close + 1;
            markup = true;
        } else if (buffer_.compare(lt, 2, "<!") == 0) {
            // A document type declaration; its internal subset ends with "]>".
            const size_t bracket = buffer_.find('[', lt);
            const size_t first = buffer_.find('>', lt);
            if (bracket != std::string::npos && (first == std::string::npos || bracket < first)) {
                const size_t close = buffer_.find("]>", bracket);
                end = close == std::string::npos ? close : close + 1;
            } else {
                end = first;
            }
            markup = true;
        } else if (lt + 1 >= buffer_.size()) {
            end = std::string::npos;
        } else {
            end = tagEnd(buffer_, lt);
        }
        // pos_ stays put, so the same '<' is examined again after the next feed.
        if (end == std::string::npos) {
            break; // wait for more data
        }
        pos_ = end + 1;
        if (markup) {
            continue;
        }
        const bool closing = buffer_[lt + 1] == '/';
        // "<br/>" has '/' just before '>'; a closing tag is never counted as self-closing.
        const bool selfClosing = !closing && buffer_[end - 1] == '/';
        switch (phase_) {
        case Phase::beforeRoot:
            if (closing || selfClosing)
                throw DocumentError("xml: no document element");
            // The first element is the root. Its whole start tag, namespace declarations included,
            // is kept to wrap every piece.
            rootName_ = std::string(tagName(buffer_, lt));
            rootStart_ = buffer_.substr(lt, end + 1 - lt);
            phase_ = Phase::beforeBody;
            break;
        case Phase::beforeBody:
            // The body is matched by local name at any depth below the root. The root closing
            // before a body appears means there is none.
            if (!closing && local(tagName(buffer_, lt)) == "body") {
                if (selfClosing) {
                    phase_ = Phase::done;
                } else {
                    phase_ = Phase::inBody;
                    depth_ = 0;
                }
            } else if (closing && tagName(buffer_, lt) == rootName_) {
                throw DocumentError("xml: no body");
            }
            break;
        case Phase::inBody:
            if (closing) {
                // depth_ counts the elements opened inside the body, so a closing tag at zero is
                // the body's own.
                if (depth_ == 0) {
                    phase_ = Phase::done; // </body>
                    break;
                }
                if (--depth_ == 0) {
                    // For example, the root start "<w:document xmlns:w=...>" and "<w:p>..</w:p>"
                    // give "<w:document xmlns:w=...><w:p>..</w:p></w:document>".
                    std::string piece = rootStart_;
                    piece.append(buffer_, elementStart_, end + 1 - elementStart_);
                    piece += "</" + rootName_ + ">";
                    element_(piece);
                    elementStart_ = std::string::npos;
                }
            } else if (selfClosing) {
                // Self-closing elements nested in an open element leave depth_ alone and stay part
                // of that element's text.
                if (depth_ == 0) {
                    std::string piece = rootStart_;
                    piece.append(buffer_, lt, end + 1 - lt);
                    piece += "</" + rootName_ + ">";
                    element_(piece);
                }
            } else {
                if (depth_ == 0)
                    elementStart_ = lt;
                ++depth_;
            }
            break;
        case Phase::done:
            break;
        }
        // Drop what no open element needs any more.
        const size_t keep = elementStart_ != std::string::npos ? elementStart_ : pos_;
        // The prefix is erased only once it passes 64 KiB, so the buffer does not shift on every
        // tag. All saved positions move down by the same amount.
        if (keep > 64 * 1024) {
            buffer_.erase(0, keep);
            pos_ -= keep;
            if (elementStart_ != std::string::npos)
                elementStart_ -= keep;
        }
    }
}

} // namespace vrix
