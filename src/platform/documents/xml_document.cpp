/*
 * Thin helpers over pugixml: parsing in place, and lookups that ignore namespace prefixes.
 */
#include "platform/documents/xml_document.h"

#include "platform/documents/document_error.h"

#include <cstring>

namespace vrix {

void parseXml(pugi::xml_document& document, std::string& text) {
    // Whitespace-only text is kept: in <w:t xml:space="preserve"> </w:t> the space is content.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    // Because the parse is in place, the tree points into text's buffer, which must stay alive and
    // unchanged as long as the document is used.
    const pugi::xml_parse_result result =
        document.load_buffer_inplace(text.data(), text.size(), options, pugi::encoding_auto);
    if (!result) {
        throw DocumentError(std::string("xml: ") + result.description());
    }
}

const char* localName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// The prefix is ignored, so the first attribute with that local name wins whatever its namespace.
// When there is none, an empty attribute comes back.
pugi::xml_attribute attributeNamed(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_attribute attribute : node.attributes()) {
        const char* name = attribute.name();
        const char* colon = std::strchr(name, ':');
        if (std::strcmp(colon != nullptr ? colon + 1 : name, local) == 0) {
            return attribute;
        }
    }
    return {};
}

pugi::xml_node childNamed(const pugi::xml_node& node, const char* local) {
    for (pugi::xml_node child : node.children()) {
        // Text, comments and other non-element nodes are skipped; when nothing matches, an empty
        // node comes back.
        if (child.type() == pugi::node_element && std::strcmp(localName(child), local) == 0) {
            return child;
        }
    }
    return {};
}

} // namespace vrix
