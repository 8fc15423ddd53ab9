/*
 * Opens a web archive's property list, takes the main resource's bytes, encoding name and address,
 * and collects each style sheet subresource converted to UTF-8. readWebArchive hands all of this
 * to the HTML reader. One guard in webArchiveMainResource owns the plist tree, and every node
 * taken from it is copied into strings before the guard frees the tree.
 */
#include "platform/documents/webarchive_reader.h"

#include "platform/documents/document_error.h"
#include "platform/documents/html_reader.h"
#include "platform/documents/text_encoding.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <plist/plist.h>

namespace vrix {

namespace {

// The bytes of a dictionary's string or data item; nothing when it is missing or of another type.
std::optional<std::string> itemBytes(plist_t dict, const char* key, plist_type type) {
    plist_t item = plist_dict_get_item(dict, key);
    if (item == nullptr || plist_get_node_type(item) != type)
        return std::nullopt;
    uint64_t length = 0;
    const char* bytes = type == PLIST_STRING ? plist_get_string_ptr(item, &length)
                                             : plist_get_data_ptr(item, &length);
    // A found item whose pointer is null yields an empty string rather than nothing, so it still
    // counts as present.
    return bytes != nullptr ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

std::string stringItem(plist_t dict, const char* key) {
    return itemBytes(dict, key, PLIST_STRING).value_or(std::string());
}

std::string dataItem(plist_t dict, const char* key) {
    return itemBytes(dict, key, PLIST_DATA).value_or(std::string());
}

// A style sheet's bytes as UTF-8: by its byte-order mark, the name the archive gives, UTF-8,
// or Windows-1252 (CSS is ASCII but for font names and generated text).
std::string styleSheetText(const std::string& bytes, const std::string& encodingName) {
    // With a UTF-8 mark, the archive's name is skipped so that decodeText can remove the mark. A
    // name iconv rejects, or bytes that are invalid in it, fall through to detection.
    if (!encodingName.empty() && !bytes.starts_with("\xEF\xBB\xBF")) {
        if (auto text = convertToUtf8(bytes, encodingName))
            return *text;
    }
    if (auto text = decodeText(bytes))
        return *text;
    // Reached when decodeText refuses the bytes, for example data holding a NUL. A failed
    // conversion leaves the sheet empty.
    return convertToUtf8(bytes, "WINDOWS-1252").value_or(std::string());
}

} // namespace

WebArchiveResource webArchiveMainResource(std::string_view bytes) {
    // plist_from_memory takes a 32-bit length, so longer input is refused instead of being cut
    // short by the cast.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        throw DocumentError("webarchive: too large");
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) {
        throw DocumentError("webarchive: not a property list");
    }
    // Frees the whole tree on every exit, thrown errors included. The nodes found below all belong
    // to this tree.
    std::unique_ptr<void, void (*)(plist_t)> guard(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT) {
        throw DocumentError("webarchive: unexpected root");
    }
    plist_t main = plist_dict_get_item(root, "WebMainResource");
    if (main == nullptr || plist_get_node_type(main) != PLIST_DICT) {
        throw DocumentError("webarchive: no main resource");
    }
    // Present but empty data is accepted; only a missing or wrongly typed item fails.
    std::optional<std::string> data = itemBytes(main, "WebResourceData", PLIST_DATA);
    if (!data) {
        throw DocumentError("webarchive: no resource data");
    }
    WebArchiveResource resource;
    resource.data = std::move(*data);
    resource.encodingName = stringItem(main, "WebResourceTextEncodingName");
    resource.url = stringItem(main, "WebResourceURL");
    // Subresources are optional: a missing or non-array entry leaves styleSheets empty.
    plist_t subresources = plist_dict_get_item(root, "WebSubresources");
    if (subresources != nullptr && plist_get_node_type(subresources) == PLIST_ARRAY) {
        // Walked with an iterator: the library finds an item by its index from the start.
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(subresources, &iterator);
        const std::unique_ptr<void, void (*)(void*)> iteratorGuard(iterator, std::free);
        for (plist_t item = nullptr;;) {
            plist_array_next_item(subresources, iterator, &item);
            if (item == nullptr)
                break;
            // Only dictionary items whose MIME type is exactly text/css are kept, in archive
            // order. Every other item is skipped.
            if (plist_get_node_type(item) != PLIST_DICT ||
                stringItem(item, "WebResourceMIMEType") != "text/css")
                continue;
            resource.styleSheets.push_back(
                {stringItem(item, "WebResourceURL"),
                 styleSheetText(dataItem(item, "WebResourceData"),
                                stringItem(item, "WebResourceTextEncodingName"))});
        }
    }
    return resource;
}

AttributedString readWebArchive(std::string_view bytes) {
    const WebArchiveResource resource = webArchiveMainResource(bytes);
    return readHtml(resource.data, resource.encodingName, resource.url, resource.styleSheets);
}

} // namespace vrix
