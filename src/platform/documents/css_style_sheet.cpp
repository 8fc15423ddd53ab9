/*
 * Collects style sheet rules and computes the cascade for one element of a Gumbo tree. add strips
 * comments, walks the rule blocks, descends into applicable @media blocks and splits each rule's
 * selector list. Each parsed selector becomes a Rule indexed under its last compound's id, first
 * class, known tag or the universal list, and the selectors of one group share a single
 * declaration block. cascade gathers candidates from those indexes, tests each one right to left,
 * sorts by specificity then order, and lists normal declarations before !important ones, with the
 * inline ones after the sheets' in each group. The mutable work_ counter is never reset here, so
 * it caps matching across all calls.
 */
#include "platform/documents/css_style_sheet.h"

#include "platform/documents/ascii_text.h"
#include "platform/documents/css_values.h"

#include <algorithm>
#include <cctype>

namespace vrix {

namespace {

// The CSS text without comments (strings keep what looks like one).
std::string withoutComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    // quote holds the open quote character, or 0 outside strings. A newline also ends a string, as
    // it does for an unclosed CSS string.
    char quote = 0;
    for (size_t i = 0; i < css.size(); ++i) {
        const char c = css[i];
        if (quote != 0) {
            out.push_back(c);
            // An escaped character is copied together with its backslash, so an escaped quote
            // cannot close the string.
            if (c == '\\' && i + 1 < css.size())
                out.push_back(css[++i]);
            else if (c == quote || c == '\n')
                quote = 0;
            continue;
        }
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            const size_t end = css.find("*/", i + 2);
            // An unclosed comment drops everything after it.
            if (end == std::string_view::npos)
                break;
            i = end + 1;
            out.push_back(' ');
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        out.push_back(c);
    }
    return out;
}

// The first of the given characters at or after from, outside strings, parentheses and
// brackets; npos when there is none.
size_t findOutside(std::string_view s, size_t from, std::string_view wanted) {
    char quote = 0;
    int nesting = 0;
    for (size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (quote != 0) {
            // Inside a string a backslash skips the next character; outside strings it has no
            // special meaning here.
            if (c == '\\')
                ++i;
            else if (c == quote || c == '\n')
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++nesting;
        } else if ((c == ')' || c == ']') && nesting > 0) {
            --nesting;
        } else if (nesting == 0 && wanted.find(c) != std::string_view::npos) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The position just past the "}" that closes the block opened at open; the text's end when
// the block never closes.
size_t blockEnd(std::string_view s, size_t open) {
    // Counts braces outside strings and brackets. From the "{" of "{a{b}c}", depth goes 1, 2, 1, 0
    // and the result is 7, just past the last brace.
    int depth = 0;
    for (size_t i = open; i < s.size();) {
        const size_t next = findOutside(s, i, "{}");
        if (next == std::string_view::npos)
            return s.size();
        depth += s[next] == '{' ? 1 : -1;
        i = next + 1;
        if (depth == 0)
            return i;
    }
    return s.size();
}

} // namespace

bool cssMediaApplies(std::string_view prelude) {
    const std::string query = asciiLowered(prelude);
    size_t start = 0;
    // The <= lets a final part with no comma be checked: when no comma remains, comma becomes size
    // and start moves past the end. "print, screen" returns true, while "screen and (color)" and
    // an empty list return false.
    while (start <= query.size()) {
        const size_t comma = std::min(query.find(',', start), query.size());
        std::string_view part =
            withoutAsciiBlanks(std::string_view(query).substr(start, comma - start));
        if (part.starts_with("only "))
            part = withoutAsciiBlanks(part.substr(5));
        if (part == "screen" || part == "all")
            return true;
        start = comma + 1;
    }
    return false;
}

namespace {

bool isNameCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as name characters, so UTF-8 letters in a name pass through whole.
    return std::isalnum(u) || c == '-' || c == '_' || u >= 0x80;
}

// An identifier at i (escapes resolved); empty when none starts there.
std::string readName(std::string_view s, size_t& i) {
    std::string name;
    while (i < s.size()) {
        // A backslash with something after it is handed to appendCssEscape; a lone trailing
        // backslash ends the name.
        if (s[i] == '\\' && i + 1 < s.size()) {
            appendCssEscape(s, i, name);
        } else if (isNameCharacter(s[i])) {
            name.push_back(s[i++]);
        } else {
            break;
        }
    }
    return name;
}

std::string_view attributeValue(const GumboNode* node, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, name);
    // A missing attribute and an empty one both give an empty view.
    return attribute != nullptr ? std::string_view(attribute->value) : std::string_view();
}

template <typename Visit> void forEachClass(std::string_view classes, Visit visit) {
    size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && isAsciiBlank(classes[i]))
            ++i;
        size_t end = i;
        while (end < classes.size() && !isAsciiBlank(classes[end]))
            ++end;
        if (end > i && visit(classes.substr(i, end - i)))
            return;
        i = end;
    }
}

bool isElement(const GumboNode* node) {
    return node != nullptr &&
           (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE);
}

const GumboNode* parentElement(const GumboNode* node) {
    return isElement(node->parent) ? node->parent : nullptr;
}

bool hasClass(std::string_view classes, std::string_view name) {
    bool found = false;
    // found is reassigned for each class, and the walk stops at the first match, so it ends true
    // only on a match.
    forEachClass(classes, [&](std::string_view c) { return found = c == name; });
    return found;
}

// Whether the element's tag, one the parser does not know, is name (lower case).
bool hasUnknownTag(const GumboNode* node, std::string_view name) {
    GumboStringPiece piece = node->v.element.original_tag;
    // Narrows the original tag text to the bare name before the case-blind comparison.
    gumbo_tag_from_original_text(&piece);
    return piece.length == name.size() &&
           asciiLowered(std::string_view(piece.data, piece.length)) == name;
}

} // namespace

std::vector<CssDeclaration> parseCssDeclarations(std::string_view block) {
    std::vector<CssDeclaration> out;
    size_t i = 0;
    while (i < block.size()) {
        // Semicolons inside strings or brackets, as in url("a;b"), do not split a declaration.
        size_t end = findOutside(block, i, ";");
        if (end == std::string_view::npos)
            end = block.size();
        const std::string_view declaration = block.substr(i, end - i);
        i = end + 1;
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        CssDeclaration d;
        d.property = asciiLowered(withoutAsciiBlanks(declaration.substr(0, colon)));
        std::string_view value = withoutAsciiBlanks(declaration.substr(colon + 1));
        // "color: red ! IMPORTANT" gives property color, value red and important set. A "!"
        // followed by anything else stays in the value.
        if (const size_t bang = value.rfind('!');
            bang != std::string_view::npos &&
            asciiLowered(withoutAsciiBlanks(value.substr(bang + 1))) == "important") {
            d.important = true;
            value = withoutAsciiBlanks(value.substr(0, bang));
        }
        // Entries with no colon, no property or no value are dropped.
        if (d.property.empty() || value.empty())
            continue;
        d.value = std::string(value);
        out.push_back(std::move(d));
    }
    return out;
}

void CssStyleSheet::add(std::string_view css) {
    // Comments are removed once over the whole sheet, so nested @media blocks need no second pass.
    addRules(withoutComments(css), 0);
}

void CssStyleSheet::addRules(std::string_view css, int depth) {
    size_t i = 0;
    while (i < css.size()) {
        while (i < css.size() && isAsciiBlank(css[i]))
            ++i;
        // Pages of old hid their sheets from old browsers inside an HTML comment.
        if (css.substr(i).starts_with("<!--")) {
            i += 4;
            continue;
        }
        if (css.substr(i).starts_with("-->")) {
            i += 3;
            continue;
        }
        if (i >= css.size())
            break;
        // At-rules end at ";" or "{", and ordinary rules only at "{". When neither comes, the rest
        // of the text is ignored.
        const size_t stop = findOutside(css, i, css[i] == '@' ? ";{" : "{");
        if (stop == std::string_view::npos)
            break;
        if (css[stop] == ';') { // @import, @charset, @namespace: nothing to fetch or apply
            i = stop + 1;
            continue;
        }
        const size_t end = blockEnd(css, stop);
        const std::string_view prelude = withoutAsciiBlanks(css.substr(i, stop - i));
        // The inner text leaves out the closing brace, or runs to the end of the text when the
        // block never closes.
        const std::string_view inner = css.substr(
            stop + 1, (end > stop + 1 && css[end - 1] == '}' ? end - 1 : end) - stop - 1);
        if (prelude.starts_with('@')) {
            // Only @media is entered, at most 8 levels deep. Other at-rule blocks, such as
            // @font-face, are skipped whole.
            if (depth < 8 && asciiLowered(prelude.substr(0, 7)) == "@media " &&
                cssMediaApplies(prelude.substr(7)))
                addRules(inner, depth + 1);
        } else {
            addRule(prelude, inner);
        }
        i = end;
    }
}

void CssStyleSheet::addRule(std::string_view selectors, std::string_view block) {
    std::vector<CssDeclaration> declarations = parseCssDeclarations(block);
    if (declarations.empty())
        return;
    // The block's index is taken before the block is stored, so every selector of the group points
    // at the same entry.
    const size_t blockIndex = blocks_.size();
    bool used = false;
    size_t i = 0;
    // The <= makes the part after the last comma be parsed too. An empty part fails parseSelector
    // and is skipped.
    while (i <= selectors.size()) {
        size_t comma = findOutside(selectors, i, ",");
        if (comma == std::string_view::npos)
            comma = selectors.size();
        Rule rule;
        if (parseSelector(withoutAsciiBlanks(selectors.substr(i, comma - i)), rule.selector)) {
            rule.order = rules_.size();
            rule.declarations = blockIndex;
            const Compound& last = rule.selector.compounds.back();
            const size_t index = rules_.size();
            // Each rule goes into one index only: the first of id, first class or known tag that
            // its last compound has. Using one class is enough, because a candidate must still
            // match everything else. Unknown tags go to the universal list.
            if (!last.id.empty())
                byId_[last.id].push_back(index);
            else if (!last.classes.empty())
                byClass_[last.classes.front()].push_back(index);
            else if (last.tag != GUMBO_TAG_LAST && last.tag != GUMBO_TAG_UNKNOWN)
                byTag_[last.tag].push_back(index);
            else
                universal_.push_back(index);
            rules_.push_back(std::move(rule));
            used = true;
        }
        i = comma + 1;
    }
    // The block is stored only when some selector used it, which keeps blocks_ and blockCosts_ the
    // same length.
    if (used) {
        // Copying and applying a declaration is a few tests' worth of work, and more for a
        // long one: the reader copies and lowers each value it applies.
        size_t cost = 0;
        for (const CssDeclaration& d : declarations)
            cost += 4 + (d.property.size() + d.value.size()) / 4;
        blocks_.push_back(std::move(declarations));
        blockCosts_.push_back(cost);
    }
}

bool CssStyleSheet::parseSelector(std::string_view text, Selector& selector) {
    unsigned ids = 0, classes = 0, types = 0;
    size_t i = 0;
    char combinator = ' ';
    while (i < text.size()) {
        if (selector.beforeContent)
            return false; // nothing may follow ::before
        Compound compound;
        compound.combinator = combinator;
        bool any = false;
        if (text[i] == '*') {
            ++i;
            any = true;
        } else if (isNameCharacter(text[i]) || text[i] == '\\') {
            const std::string name = asciiLowered(readName(text, i));
            compound.tag = gumbo_tag_enum(name.c_str());
            // A name Gumbo does not know keeps its text, so it can be matched against the
            // element's original tag.
            if (compound.tag == GUMBO_TAG_UNKNOWN)
                compound.unknownTag = name;
            ++types;
            any = true;
        }
        // Reads #id, .class and :pseudo suffixes until a blank or ">". A compound may start with a
        // suffix, as in ".a", and then tests no tag.
        while (i < text.size() && !isAsciiBlank(text[i]) && text[i] != '>') {
            const char c = text[i++];
            if (c == '#' || c == '.') {
                std::string name = readName(text, i);
                if (name.empty())
                    return false;
                if (c == '#') {
                    compound.id = std::move(name);
                    ++ids;
                } else {
                    compound.classes.push_back(std::move(name));
                    ++classes;
                }
            } else if (c == ':') {
                // One or two colons both allow before, so ":before" and "::before" count alike;
                // link and first-child need a single colon.
                const bool element = i < text.size() && text[i] == ':';
                if (element)
                    ++i;
                const std::string name = asciiLowered(readName(text, i));
                if (name == "before") {
                    selector.beforeContent = true;
                    ++types;
                } else if (!element && (name == "link" || name == "any-link")) {
                    compound.link = true;
                    ++classes;
                } else if (!element && name == "first-child") {
                    compound.firstChild = true;
                    ++classes;
                } else {
                    return false; // states, functions, other boxes: never this text
                }
            } else {
                return false; // attribute tests, sibling combinators, stray characters
            }
            any = true;
        }
        if (!any)
            return false;
        selector.compounds.push_back(std::move(compound));
        combinator = ' ';
        // Blanks and ">" run together, and any ">" among them makes a child combinator, so "a > b"
        // and "a>b" are the same.
        while (i < text.size() && (isAsciiBlank(text[i]) || text[i] == '>')) {
            if (text[i] == '>')
                combinator = '>';
            ++i;
        }
        if (selector.compounds.size() > 32)
            return false;
    }
    // A selector ending in ">" has no right-hand compound, so it is refused.
    if (selector.compounds.empty() || combinator == '>')
        return false;
    // Each count gets ten bits and is capped at 1023, so comparing the integers compares ids, then
    // classes, then types. For example, "#a .b p" gives 1<<20 | 1<<10 | 1 = 1049601.
    selector.specificity =
        std::min(ids, 1023u) << 20 | std::min(classes, 1023u) << 10 | std::min(types, 1023u);
    return true;
}

// Each test counts as one unit of work, plus what it reads beyond that: the element's
// attributes (looked up one by one), its class list once for each class named, and the
// siblings before it. So long class lists, thousands of attributes or long runs of comments
// cannot make a test cost far more than the limit counts.
bool CssStyleSheet::matches(const Compound& compound, const GumboNode* node) const {
    const GumboElement& element = node->v.element;
    if (compound.tag != GUMBO_TAG_LAST) {
        if (element.tag != compound.tag)
            return false;
        if (compound.tag == GUMBO_TAG_UNKNOWN) {
            // Comparing an unknown tag costs one unit per 64 characters of its name.
            work_ += compound.unknownTag.size() / 64;
            if (!hasUnknownTag(node, compound.unknownTag))
                return false;
        }
    }
    if (!compound.id.empty() || !compound.classes.empty() || compound.link)
        work_ += element.attributes.length / 8;
    if (!compound.id.empty() && attributeValue(node, "id") != compound.id)
        return false;
    if (!compound.classes.empty()) {
        const std::string_view classes = attributeValue(node, "class");
        for (const std::string& c : compound.classes) {
            work_ += 1 + classes.size() / 8;
            // Once the budget is spent, the compound counts as not matching.
            if (work_ >= maxWork || !hasClass(classes, c))
                return false;
        }
    }
    // :link needs an a element with an href attribute.
    if (compound.link &&
        (element.tag != GUMBO_TAG_A || gumbo_get_attribute(&element.attributes, "href") == nullptr))
        return false;
    if (compound.firstChild) {
        const GumboNode* parent = node->parent;
        if (parent == nullptr)
            return false;
        // A child of the document keeps its siblings in the document's child vector, not in an
        // element's.
        const GumboVector& siblings = parent->type == GUMBO_NODE_DOCUMENT
                                          ? parent->v.document.children
                                          : parent->v.element.children;
        // Back to the nearest element before it, if any: usually only a blank lies between.
        for (size_t k = std::min<size_t>(node->index_within_parent, siblings.length); k-- > 0;) {
            ++work_;
            if (isElement(static_cast<const GumboNode*>(siblings.data[k])))
                return false;
        }
    }
    return true;
}

bool CssStyleSheet::matches(const Selector& selector, const GumboNode* node) const {
    // Right to left. A compound that fails after a child combinator sends the search back to
    // the nearest descendant combinator, which tries the next ancestor up; one that finds no
    // ancestor at all ends the search: every selector is tested in time linear in the depth.
    enum class Result { matched, tryHigher, failed };
    const auto& compounds = selector.compounds;
    // k counts compounds from the right end. The recursion depth is at most the number of
    // compounds, which parseSelector caps at 32.
    const auto match = [&](auto& self, size_t k, const GumboNode* at) -> Result {
        ++work_;
        if (!matches(compounds[k], at))
            return Result::tryHigher;
        if (k == 0)
            return Result::matched;
        if (compounds[k].combinator == '>') {
            const GumboNode* parent = parentElement(at);
            // With ">" only the direct parent is tried, and a missing parent ends the whole search
            // with failed.
            return parent == nullptr ? Result::failed : self(self, k - 1, parent);
        }
        for (const GumboNode* a = parentElement(at); a != nullptr; a = parentElement(a)) {
            const Result r = self(self, k - 1, a);
            if (r != Result::tryHigher)
                return r;
        }
        // Running out of ancestors returns failed, not tryHigher, because an outer loop that tried
        // a higher start would find even fewer ancestors.
        return Result::failed;
    };
    return match(match, compounds.size() - 1, node) == Result::matched;
}

void CssStyleSheet::candidates(const GumboNode* element, std::vector<const Rule*>& out) const {
    // Each rule sits in exactly one index, and classes are deduplicated below, so no rule is
    // pushed twice.
    const auto take = [&](const std::vector<size_t>& indices) {
        for (size_t index : indices)
            out.push_back(&rules_[index]);
    };
    const std::string_view id = attributeValue(element, "id");
    if (!id.empty()) {
        if (auto found = byId_.find(std::string(id)); found != byId_.end())
            take(found->second);
    }
    // Each class once, however often the element names it: every rule is then found once.
    std::vector<std::string_view> classes;
    forEachClass(attributeValue(element, "class"), [&](std::string_view c) {
        classes.push_back(c);
        return false;
    });
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    for (std::string_view c : classes) {
        if (auto found = byClass_.find(std::string(c)); found != byClass_.end())
            take(found->second);
    }
    // Unknown tags are never indexed in byTag_, so their rules are found through universal_.
    if (auto found = byTag_.find(element->v.element.tag); found != byTag_.end())
        take(found->second);
    take(universal_);
}

std::vector<CssDeclaration> CssStyleSheet::cascade(const GumboNode* element,
                                                   std::string_view inlineStyle,
                                                   bool beforeContent) const {
    std::vector<const Rule*> found;
    // With no rules, a non-element or a spent budget, found stays empty and only the inline
    // declarations come out.
    if (!rules_.empty() && isElement(element) && work_ < maxWork) {
        candidates(element, found);
        work_ += found.size();
        std::erase_if(found, [&](const Rule* rule) {
            // beforeContent is tested first, so rules for the other box cost no match.
            return rule->selector.beforeContent != beforeContent || work_ >= maxWork ||
                   !matches(rule->selector, element);
        });
        // Sorted ascending, so each later declaration overrides the earlier ones. On equal
        // specificity, the rule added later has the higher order, comes last and wins.
        std::sort(found.begin(), found.end(), [](const Rule* a, const Rule* b) {
            return a->selector.specificity != b->selector.specificity
                       ? a->selector.specificity < b->selector.specificity
                       : a->order < b->order;
        });
        // Applying the declarations is work too: a rule with thousands of them, or with long
        // ones, matching every element counts for what it costs.
        for (const Rule* rule : found)
            work_ += blockCosts_[rule->declarations];
    }
    const std::vector<CssDeclaration> own = parseCssDeclarations(inlineStyle);
    std::vector<CssDeclaration> out;
    // There are two passes: normal declarations, then !important ones, with the inline ones last
    // in each. With p{color:red!important} and style="color:blue", blue is listed in the first
    // pass and red after it, so red wins.
    for (bool important : {false, true}) {
        for (const Rule* rule : found) {
            for (const CssDeclaration& d : blocks_[rule->declarations]) {
                if (d.important == important)
                    out.push_back(d);
            }
        }
        for (const CssDeclaration& d : own) {
            if (d.important == important)
                out.push_back(d);
        }
    }
    return out;
}

} // namespace vrix
