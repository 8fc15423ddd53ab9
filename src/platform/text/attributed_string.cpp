/*
 * Keeps one UTF-8 string and a vector of runs sorted by start offset, where a run ends where the
 * next one starts or at the end of the text. Lookups binary-search that vector through runIndexAt,
 * and the enumerators walk forward from there, clipping to the requested range. Every attribute
 * change goes through modifyAttributes, which splits runs at both ends of the range, edits the
 * runs between, and merges equal neighbours back so the header's invariants hold again. Appends
 * extend the last run when the attributes are equal instead of adding a run.
 */
#include "platform/text/attributed_string.h"

#include <algorithm>

namespace vrix {

namespace {

// Compares only the chosen field, so enumerateAttribute can join runs that differ in other fields;
// an enum value outside the cases counts as equal.
bool sameAttribute(TextAttribute attribute, const TextAttributes& a, const TextAttributes& b) {
    switch (attribute) {
    case TextAttribute::font:
        return a.font == b.font;
    case TextAttribute::foreground:
        return a.foreground == b.foreground;
    case TextAttribute::paragraphStyle:
        return a.paragraphStyle == b.paragraphStyle;
    case TextAttribute::underline:
        return a.underline == b.underline;
    case TextAttribute::strikethrough:
        return a.strikethrough == b.strikethrough;
    }
    return true;
}

} // namespace

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)) {
    // An empty text gets no run, keeping the rule that no run is empty.
    if (!text_.empty())
        runs_.push_back({0, std::move(attributes)});
}

// Runs starting at 0 and 5 over 12 bytes give run 1 the range {5, 7}. runIndex must be below
// runs().size().
TextRange AttributedString::runRange(std::size_t runIndex) const {
    const std::size_t start = runs_[runIndex].start;
    const std::size_t end = runIndex + 1 < runs_.size() ? runs_[runIndex + 1].start : text_.size();
    return {start, end - start};
}

void AttributedString::append(std::string_view text, const TextAttributes& attributes) {
    if (text.empty())
        return;
    // Equal attributes extend the last run instead of starting a new one, so neighbouring runs
    // stay different.
    if (runs_.empty() || runs_.back().attributes != attributes)
        runs_.push_back({text_.size(), attributes});
    text_.append(text);
}

void AttributedString::append(const AttributedString& other) {
    if (other.empty())
        return;
    const std::size_t offset = text_.size();
    text_.append(other.text_);
    // other is non-empty, so it has a first run. When that run equals our last one it is skipped,
    // and our last run simply grows. Starts shift by our old length: with 10 bytes here, a run of
    // other at 4 starts at 14.
    std::size_t i = 0;
    if (!runs_.empty() && runs_.back().attributes == other.runs_.front().attributes)
        i = 1;
    runs_.reserve(runs_.size() + other.runs_.size() - i);
    for (; i < other.runs_.size(); ++i)
        runs_.push_back({other.runs_[i].start + offset, other.runs_[i].attributes});
}

// Pulls the location back to the end and cuts the length there: over 10 bytes, {8, 5} becomes {8,
// 2} and {20, 3} becomes {10, 0}. Subtracting after the min cannot wrap.
TextRange AttributedString::clamp(TextRange range) const {
    const std::size_t location = std::min(range.location, text_.size());
    const std::size_t length = std::min(range.length, text_.size() - location);
    return {location, length};
}

// upper_bound finds the first run starting after index, and the run before it holds index: with
// starts 0, 5 and 9, index 5 gives run 1. This needs at least one run. Because the first run
// starts at 0, the result does not wrap.
std::size_t AttributedString::runIndexAt(std::size_t index) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                               [](std::size_t i, const Run& run) { return i < run.start; });
    return static_cast<std::size_t>(it - runs_.begin()) - 1;
}

AttributedString AttributedString::substring(TextRange range) const {
    range = clamp(range);
    AttributedString result;
    if (range.length == 0)
        return result;
    result.text_ = text_.substr(range.location, range.length);
    for (std::size_t i = runIndexAt(range.location); i < runs_.size(); ++i) {
        if (runs_[i].start >= range.end())
            break;
        // The first run found may start before the range, so its start is raised to the range's
        // location and becomes 0. The copied runs were already distinct neighbours, so no merging
        // is needed.
        const std::size_t start = std::max(runs_[i].start, range.location) - range.location;
        result.runs_.push_back({start, runs_[i].attributes});
    }
    return result;
}

const TextAttributes& AttributedString::attributesAt(std::size_t index,
                                                     TextRange* effective) const {
    // Out-of-range indices get this static empty set, so the returned reference stays valid;
    // effective then becomes an empty range at the end.
    static const TextAttributes none;
    if (index >= text_.size()) {
        if (effective)
            *effective = {text_.size(), 0};
        return none;
    }
    const std::size_t i = runIndexAt(index);
    if (effective)
        *effective = runRange(i);
    return runs_[i].attributes;
}

void AttributedString::enumerateAttributes(TextRange range, const Visitor& visit) const {
    range = clamp(range);
    if (range.length == 0)
        return;
    for (std::size_t i = runIndexAt(range.location); i < runs_.size(); ++i) {
        const TextRange run = runRange(i);
        if (run.location >= range.end())
            break;
        const std::size_t start = std::max(run.location, range.location);
        const std::size_t end = std::min(run.end(), range.end());
        visit({start, end - start}, runs_[i].attributes);
    }
}

void AttributedString::enumerateAttribute(TextAttribute attribute, TextRange range,
                                          const Visitor& visit) const {
    range = clamp(range);
    if (range.length == 0)
        return;
    // j moves past each following run inside the range whose chosen attribute equals run i's. The
    // stretch ends where run j starts or at the range end. For font: runs at 0 and 4 with the same
    // font and a run at 8 with another font give one stretch up to 8, then one from 8.
    std::size_t i = runIndexAt(range.location);
    while (i < runs_.size() && runs_[i].start < range.end()) {
        std::size_t j = i + 1;
        while (j < runs_.size() && runs_[j].start < range.end() &&
               sameAttribute(attribute, runs_[i].attributes, runs_[j].attributes))
            ++j;
        const std::size_t start = std::max(runs_[i].start, range.location);
        const std::size_t end =
            j < runs_.size() ? std::min(runs_[j].start, range.end()) : range.end();
        visit({start, end - start}, runs_[i].attributes);
        i = j;
    }
}

// Returns the index of the run that starts at index, inserting a copy of the containing run's
// attributes when index falls inside a run. An index at or past the end returns runs_.size(), one
// past the last run.
std::size_t AttributedString::splitAt(std::size_t index) {
    if (index >= text_.size())
        return runs_.size();
    const std::size_t i = runIndexAt(index);
    if (runs_[i].start == index)
        return i;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                 Run{index, runs_[i].attributes});
    return i + 1;
}

void AttributedString::mergeAround(std::size_t first, std::size_t last) {
    // Merge equal neighbours among runs [first, last] (inclusive, clamped).
    if (runs_.empty())
        return;
    last = std::min(last, runs_.size() - 1);
    // Compacts in place: write is the last kept run, and each read run either repeats it and is
    // dropped or moves next to it. Attributes A A B B over the span become A B, and runs after
    // last are untouched.
    std::size_t write = first;
    for (std::size_t read = first + 1; read <= last; ++read) {
        if (runs_[read].attributes == runs_[write].attributes)
            continue;
        ++write;
        if (write != read)
            runs_[write] = std::move(runs_[read]);
    }
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(write) + 1,
                runs_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

void AttributedString::modifyAttributes(TextRange range,
                                        const std::function<void(TextAttributes&)>& edit) {
    range = clamp(range);
    if (range.length == 0)
        return;
    // The start is split first. Splitting the end, which lies further on, then inserts only after
    // first, so first stays valid; the other order could shift last by one.
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.end()); // one past the range's runs
    for (std::size_t i = first; i < last; ++i)
        edit(runs_[i].attributes);
    // The run before the range and the run starting at its end are included, so edited runs merge
    // with equal neighbours on both sides. last may equal runs_.size(), which mergeAround clamps.
    mergeAround(first == 0 ? 0 : first - 1, last);
}

void AttributedString::setAttributes(TextRange range, const TextAttributes& attributes) {
    modifyAttributes(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::addAttributes(TextRange range, const TextAttributes& attributes) {
    modifyAttributes(range, [&](TextAttributes& a) {
        // Absent optionals and LineStyle::none mean "not given", so addAttributes never clears a
        // field; setAttributes or the single-field setters do that.
        if (attributes.font)
            a.font = attributes.font;
        if (attributes.foreground)
            a.foreground = attributes.foreground;
        if (attributes.paragraphStyle)
            a.paragraphStyle = attributes.paragraphStyle;
        if (attributes.underline != LineStyle::none)
            a.underline = attributes.underline;
        if (attributes.strikethrough != LineStyle::none)
            a.strikethrough = attributes.strikethrough;
    });
}

void AttributedString::setFont(TextRange range, const Font& font) {
    modifyAttributes(range, [&](TextAttributes& a) { a.font = font; });
}

void AttributedString::setForeground(TextRange range, const Color& color) {
    modifyAttributes(range, [&](TextAttributes& a) { a.foreground = color; });
}

void AttributedString::setParagraphStyle(TextRange range, const ParagraphStyle& style) {
    modifyAttributes(range, [&](TextAttributes& a) { a.paragraphStyle = style; });
}

void AttributedString::setUnderline(TextRange range, LineStyle style) {
    modifyAttributes(range, [&](TextAttributes& a) { a.underline = style; });
}

void AttributedString::setStrikethrough(TextRange range, LineStyle style) {
    modifyAttributes(range, [&](TextAttributes& a) { a.strikethrough = style; });
}

} // namespace vrix
