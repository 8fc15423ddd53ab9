#pragma once
// Parsing document XML with pugixml. pugixml expands only the five predefined entities and
// character references: no DTD, no external or recursive entities, so entity tricks cannot
// fetch files or blow up memory. The tree walks over parsed XML cap their depth.

#include <pugixml.hpp>
#include <string>

namespace vrix {

// How deep the readers follow nested tables, sections and content controls.
inline constexpr int maxXmlNesting = 64;

// Parses XML text in place (the string is consumed). Throws DocumentError when it is not
// well-formed XML.
void parseXml(pugi::xml_document& document, std::string& text);

// The name without its namespace prefix ("w:p" gives "p").
const char* localName(const pugi::xml_node& node);
// The value of an attribute found by its local name, or nullptr.
pugi::xml_attribute attributeNamed(const pugi::xml_node& node, const char* local);
// The first child element with this local name.
pugi::xml_node childNamed(const pugi::xml_node& node, const char* local);

// Calls visit on each child element of parent, in order; on none once the walk is deeper than
// maxXmlNesting.
template <class Visit>
void forEachChildElement(const pugi::xml_node& parent, int depth, Visit&& visit) {
    if (depth > maxXmlNesting)
        return;
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element)
            visit(child);
    }
}

} // namespace vrix
