#include "platform/documents/webarchive_reader.h"

#include "platform/documents/document_error.h"
#include "platform/documents/html_reader.h"

#include <limits>
#include <memory>
#include <plist/plist.h>

namespace vrix {

WebArchiveResource webArchiveMainResource(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        throw DocumentError("webarchive: too large");
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) {
        throw DocumentError("webarchive: not a property list");
    }
    std::unique_ptr<void, void (*)(plist_t)> guard(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT) {
        throw DocumentError("webarchive: unexpected root");
    }
    plist_t main = plist_dict_get_item(root, "WebMainResource");
    if (main == nullptr || plist_get_node_type(main) != PLIST_DICT) {
        throw DocumentError("webarchive: no main resource");
    }
    plist_t data = plist_dict_get_item(main, "WebResourceData");
    if (data == nullptr || plist_get_node_type(data) != PLIST_DATA) {
        throw DocumentError("webarchive: no resource data");
    }
    WebArchiveResource resource;
    uint64_t length = 0;
    const char* pointer = plist_get_data_ptr(data, &length);
    if (pointer != nullptr) {
        resource.data.assign(pointer, static_cast<size_t>(length));
    }
    plist_t encoding = plist_dict_get_item(main, "WebResourceTextEncodingName");
    if (encoding != nullptr && plist_get_node_type(encoding) == PLIST_STRING) {
        uint64_t nameLength = 0;
        if (const char* name = plist_get_string_ptr(encoding, &nameLength)) {
            resource.encodingName.assign(name, static_cast<size_t>(nameLength));
        }
    }
    return resource;
}

AttributedString readWebArchive(std::string_view bytes) {
    const WebArchiveResource resource = webArchiveMainResource(bytes);
    return readHtml(resource.data, resource.encodingName);
}

} // namespace vrix
