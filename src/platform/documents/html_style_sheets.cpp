/*
 * Gathers a parsed page's style sheets into one CssStyleSheet and resolves link addresses.
 * pageStyleSheet walks the Gumbo tree through collectStyleSheets, which records each applicable
 * <style> element's text and, for each stylesheet <link>, takes the matching sheet from
 * LinkedSheets, an index of the supplied sheets by address. The sheet is built only after the walk
 * has finished, because only then is it known which supplied sheets no link took. Those sheets go
 * in first, followed by the recorded sources in document order. resolveUrl turns an href into the
 * address the supplied sheets are keyed by.
 */
#include "platform/documents/html_style_sheets.h"

#include "platform/documents/ascii_text.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

namespace vrix {

namespace {

// Deeper than the reader ever nests (it caps the page's nesting first): a guard only.
constexpr int maxDepth = 1024;

// An element applies when it has no media attribute, a blank one, or a media list that
// cssMediaApplies accepts.
bool mediaAttributeApplies(const GumboElement& element) {
    const GumboAttribute* media = gumbo_get_attribute(&element.attributes, "media");
    return media == nullptr || withoutAsciiBlanks(media->value).empty() ||
           cssMediaApplies(media->value);
}

// The sheets that came with the page by address, each address's in their order, and how
// many of each a <link> has taken: a page with thousands of links and sheets finds each one
// without going through all the others.
class LinkedSheets {
public:
    // used_ starts all false, one flag per supplied sheet; each address's queue lists its sheet
    // indices in supplied order, so two sheets at one address go to two links in turn.
    explicit LinkedSheets(const std::vector<LinkedStyleSheet>& linked) : used_(linked.size()) {
        for (size_t i = 0; i < linked.size(); ++i)
            byUrl_[linked[i].url].sheets.push_back(i);
    }
    // The first sheet not yet taken at either address, now taken.
    std::optional<size_t> take(const std::string& url, const std::string& other) {
        Queue* a = find(url);
        Queue* b = other != url ? find(other) : nullptr;
        // When both addresses still have sheets, the one whose next index comes earlier in the
        // supplied list wins: queues next at 3 and 1 give sheet 1.
        Queue* from = a == nullptr                                ? b
                      : b == nullptr                              ? a
                      : a->sheets[a->taken] < b->sheets[b->taken] ? a
                                                                  : b;
        if (from == nullptr)
            return std::nullopt;
        const size_t index = from->sheets[from->taken++];
        used_[index] = true;
        return index;
    }
    bool used(size_t index) const { return used_[index]; }

private:
    struct Queue {
        std::vector<size_t> sheets;
        size_t taken = 0;
    };
    // Null both for an unknown address and for one whose sheets are all taken, so take never reads
    // past a queue's end.
    Queue* find(const std::string& url) {
        const auto found = byUrl_.find(url);
        return found != byUrl_.end() && found->second.taken < found->second.sheets.size()
                   ? &found->second
                   : nullptr;
    }
    std::unordered_map<std::string, Queue> byUrl_;
    std::vector<bool> used_;
};

// The page's <style> elements and linked sheets that came with it, in document order.
void collectStyleSheets(const GumboNode* node, const std::string& pageUrl,
                        const std::vector<LinkedStyleSheet>& linked,
                        std::vector<const std::string*>& sources, std::vector<std::string>& styles,
                        LinkedSheets& sheets, int depth) {
    // Text, comment and other leaf nodes have no children to search; the depth cap ends recursion
    // on any deeper tree.
    if (depth > maxDepth ||
        (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
         node->type != GUMBO_NODE_TEMPLATE))
        return;
    // Template nodes are read through the element union, as elements are.
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    // Only HTML-namespace style and link elements count, so a <style> inside SVG is searched
    // through like any other element.
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
        const GumboElement& element = node->v.element;
        if (element.tag == GUMBO_TAG_STYLE) {
            if (mediaAttributeApplies(element)) {
                std::string css;
                for (unsigned i = 0; i < children.length; ++i) {
                    const auto* child = static_cast<const GumboNode*>(children.data[i]);
                    // Only text and whitespace children make up the CSS.
                    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                        css += child->v.text.text;
                }
                // The text goes into styles and a null placeholder into sources, since pointers
                // into styles would dangle as it grows; pageStyleSheet pairs each null with the
                // next string.
                styles.push_back(std::move(css));
                sources.push_back(nullptr); // the next of styles
            }
            return;
        }
        if (element.tag == GUMBO_TAG_LINK) {
            const GumboAttribute* rel = gumbo_get_attribute(&element.attributes, "rel");
            const GumboAttribute* href = gumbo_get_attribute(&element.attributes, "href");
            const std::string relation = rel != nullptr ? asciiLowered(rel->value) : std::string();
            // rel is lowered and searched for substrings, so mixed case and lists like "alternate
            // stylesheet" match; a link without href is skipped.
            if (href != nullptr && relation.find("stylesheet") != std::string::npos) {
                // Alternate sheets and those for other media are named, and left out.
                const bool applies = relation.find("alternate") == std::string::npos &&
                                     mediaAttributeApplies(element);
                // take runs even when the sheet doesn't apply, so the supplied sheet is marked
                // used and not added later among the unnamed ones. Both the resolved address and
                // the href as written are tried.
                const auto taken = sheets.take(resolveUrl(pageUrl, href->value),
                                               std::string(withoutAsciiBlanks(href->value)));
                if (taken && applies)
                    sources.push_back(&linked[*taken].css);
            }
            return;
        }
    }
    // Children are visited in order, which keeps sources in document order.
    for (unsigned i = 0; i < children.length; ++i)
        collectStyleSheets(static_cast<const GumboNode*>(children.data[i]), pageUrl, linked,
                           sources, styles, sheets, depth + 1);
}

} // namespace

std::string resolveUrl(std::string_view base, std::string_view href) {
    href = withoutAsciiBlanks(href);
    href = href.substr(0, href.find('#'));
    const size_t colon = href.find(':');
    if (colon != std::string_view::npos && colon > 0 &&
        href.find_first_of("/?") > colon) // it has a scheme of its own
        return std::string(href);
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(href);
    if (href.starts_with("//"))
        return std::string(base.substr(0, schemeEnd + 1)).append(href);
    // pathStart is where the base's path begins, or the base's end when it has only an authority.
    const size_t pathStart = std::min(base.find('/', schemeEnd + 3), base.size());
    std::string path;
    if (href.starts_with('/')) {
        path = href;
    } else {
        const std::string_view basePath =
            base.substr(pathStart, base.find_first_of("?#", pathStart) - pathStart);
        // The base's folder: its path up to the last "/", or "/" when it has no path.
        const size_t slash = basePath.rfind('/');
        path = slash == std::string_view::npos ? std::string("/")
                                               : std::string(basePath.substr(0, slash + 1));
        path.append(href);
    }
    // Remove "." and ".." segments.
    std::vector<std::string_view> segments;
    const std::string_view query =
        std::string_view(path).substr(std::min(path.find('?'), path.size()));
    const std::string_view whole = std::string_view(path).substr(0, path.size() - query.size());
    size_t i = 1;
    // Using <= lets a path ending in '/' yield a last empty segment that keeps the trailing slash;
    // a final "." or ".." also leaves one, so "/a/b/.." becomes "/a/".
    while (i <= whole.size()) {
        const size_t slash = std::min(whole.find('/', i), whole.size());
        const std::string_view segment = whole.substr(i, slash - i);
        if (segment == "..") {
            // A ".." at the root has nothing to pop and is dropped.
            if (!segments.empty())
                segments.pop_back();
            if (slash == whole.size())
                segments.emplace_back();
        } else if (segment == ".") {
            if (slash == whole.size())
                segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        i = slash + 1;
    }
    std::string out(base.substr(0, pathStart));
    for (std::string_view segment : segments)
        out.append("/").append(segment);
    if (segments.empty())
        out.append("/");
    return out.append(query);
}

CssStyleSheet pageStyleSheet(const GumboNode* root, const std::string& pageUrl,
                             const std::vector<LinkedStyleSheet>& linked) {
    std::vector<const std::string*> sources;
    std::vector<std::string> styles;
    LinkedSheets sheets(linked);
    collectStyleSheets(root, pageUrl, linked, sources, styles, sheets, 0);
    CssStyleSheet sheet;
    // Supplied sheets that no <link> took go first, in supplied order.
    for (size_t i = 0; i < linked.size(); ++i) {
        if (!sheets.used(i))
            sheet.add(linked[i].css);
    }
    size_t nextStyle = 0;
    // Each null source takes the next <style> text; nulls and styles were pushed together, so
    // their counts match.
    for (const std::string* source : sources)
        sheet.add(source != nullptr ? *source : styles[nextStyle++]);
    return sheet;
}

} // namespace vrix
