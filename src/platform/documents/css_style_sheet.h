#pragma once
// A page's style sheets and the cascade over the parsed HTML tree, for the selectors that office
// suites, online editors and browsers' "save page" write: type, universal, class, id, compound,
// descendant and child selectors, grouped with commas; specificity, then source order;
// !important; the declarations of a style="" attribute above those of the sheets. Selectors
// with anything else (attribute tests, sibling combinators, most pseudo-classes) never match,
// so they cannot style text they were not meant for. @import and other external resources
// are never fetched; @media blocks apply when they are for the screen or for everything.

#include <cstddef>
#include <cstdint>
#include <gumbo.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vrix {

struct CssDeclaration {
    std::string property; // lower case
    std::string value;    // trimmed, without "!important"
    bool important = false;
    bool operator==(const CssDeclaration&) const = default;
};

// The declarations of a block ("color: red; font-weight: bold"), in order.
std::vector<CssDeclaration> parseCssDeclarations(std::string_view block);

// A media query list (of @media, or a <style> or <link> media attribute) for the screen or for
// every medium, with no condition on the window's size or features.
bool cssMediaApplies(std::string_view query);

class CssStyleSheet {
public:
    // Adds a sheet's rules after those already held (later sheets win ties).
    void add(std::string_view css);
    bool empty() const { return rules_.empty(); }

    // Every declaration that applies to the element, in the order to apply them (each one
    // overrides the ones before): the sheets' normal ones by specificity and order, the
    // style="" attribute's, then the !important ones likewise. beforeContent selects the
    // rules for the element's ::before box instead (where pages put list markers).
    std::vector<CssDeclaration> cascade(const GumboNode* element, std::string_view inlineStyle,
                                        bool beforeContent = false) const;

private:
    struct Compound {
        GumboTag tag = GUMBO_TAG_LAST; // GUMBO_TAG_LAST: any element
        std::string unknownTag;        // a name the parser does not know, lower case
        std::string id;
        std::vector<std::string> classes;
        bool link = false;       // :link, :any-link
        bool firstChild = false; // :first-child
        char combinator = ' ';   // how it relates to the compound on its left: ' ' or '>'
    };
    struct Selector {
        std::vector<Compound> compounds; // left to right
        std::uint32_t specificity = 0;
        bool beforeContent = false;
    };
    struct Rule {
        Selector selector;
        std::size_t order = 0;
        std::size_t declarations = 0; // index into blocks_
    };

    void addRules(std::string_view css, int depth);
    void addRule(std::string_view selectors, std::string_view block);
    static bool parseSelector(std::string_view text, Selector& selector);
    bool matches(const Compound& compound, const GumboNode* node) const;
    bool matches(const Selector& selector, const GumboNode* node) const;
    void candidates(const GumboNode* element, std::vector<const Rule*>& out) const;

    std::vector<Rule> rules_;
    std::vector<std::vector<CssDeclaration>> blocks_;
    std::vector<std::size_t> blockCosts_; // the work of applying each block, as counted below
    // Rules by what their last compound needs: an id, else a class, else a tag, else nothing.
    std::unordered_map<std::string, std::vector<std::size_t>> byId_, byClass_;
    std::unordered_map<int, std::vector<std::size_t>> byTag_;
    std::vector<std::size_t> universal_;
    // Compound selectors tested and declarations applied so far (a test that reads long
    // attributes counts for more). A hostile page can pair many rules with many deeply nested
    // elements; past this much work its sheets are no longer applied (the text and its style=""
    // attributes still are), so reading ends in about a second.
    mutable std::size_t work_ = 0;
    static constexpr std::size_t maxWork = 20'000'000;
};

} // namespace vrix
