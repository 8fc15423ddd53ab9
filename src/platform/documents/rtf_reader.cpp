/*
 * Converts an RTF byte stream into an AttributedString. RtfReader::read pulls tokens from RtfLexer
 * and keeps a stack of GroupState copies: one is pushed at each opening brace and popped at each
 * closing brace, after closeGroup has settled what that group read. Text bytes collect in
 * pendingBytes_ until a brace, control symbol or formatting word flushes them through the code
 * page decoder into emit, which sends them to the builder, the list marker or the old-style
 * numbering text depending on the destination. The font, color, list and list-override tables are
 * read into maps as they are met. Later paragraphs look up their list through \ls and are numbered
 * by ListCounters, so each item's marker and a tab go in before its first text.
 */
#include "platform/documents/rtf_reader.h"

#include "platform/documents/codepage_decoder.h"
#include "platform/documents/document_error.h"
#include "platform/documents/list_markers.h"
#include "platform/documents/rtf_lexer.h"
#include "platform/documents/styled_text_builder.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

namespace vrix {

namespace {

// Where the current group's content goes; each group starts with its parent's destination, and
// closeGroup acts when a group whose destination differs from its parent's ends.
enum class Destination {
    text,       // visible text
    skip,       // ignored with everything inside
    fontTable,  // \fonttbl
    colorTable, // \colortbl
    listMarker, // \listtext, \pntext: the marker as written, for readers that do not number
    // The list table and its parts.
    listTable,
    list,
    listLevel,
    levelText,
    levelNumbers,
    listOverrideTable,
    listOverride,
    overrideLevel,
    // Old-style numbering (\pn) and the texts before and after its number.
    numbering,
    numberingBefore,
    numberingAfter,
};

// Depends on enum order: every value from listTable to overrideLevel, including levelText and
// levelNumbers, counts as part of the list tables.
bool inListTable(Destination d) {
    return d >= Destination::listTable && d <= Destination::overrideLevel;
}

// Old-style paragraph numbering (\pn...): each paragraph states its own.
struct OldNumbering {
    // Set only by closeGroup, when a \pn group closes inside a text destination.
    bool on = false;
    bool bullet = false;
    bool continuation = false; // \pnlvlcont: inside a list, without a number
    // 0..8, from \pnlvl 1..9 or 0 for \pnlvlbody and \pnlvlblt.
    int level = 0;
    NumberFormat format = NumberFormat::decimal;
    long start = 1;
    // \pnf; -1 makes symbolFont look at the document's default font.
    int font = -1;
    // From \pntxtb and \pntxta, kept short by appendWithinMarkerLength.
    std::string before, after;
};

// Lives in each GroupState, so braces scope paragraph properties, and \pard resets it whole. Twip
// values are clamped to ±31680.
struct ParagraphState {
    TextAlignment alignment = TextAlignment::left;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    // \sl in twips, or in 240ths of a single line when lineMultiple is set; 0 means unset.
    // Negative values are read by their absolute size.
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool inTable = false;
    std::vector<TabStop> tabs;
    // Set by \tqc or \tqr, used by the next \tx or \tb, then reset to left.
    TextAlignment nextTabAlignment = TextAlignment::left;
    bool indentsGiven = false; // \li or \fi since \pard: they win over the list level's
    int listOverride = 0;      // \ls: 0 outside lists
    int listLevel = 0;         // \ilvl
    OldNumbering numbering;
};

// The formatting of one brace level. It is copied whole from the parent when a group opens, so
// anything set inside a group is undone when the group closes.
struct GroupState {
    Destination destination = Destination::text;
    int font = -1; // -1: the document's default font
    // \fs units: the default 24 is 12 points.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool hidden = false;
    LineStyle underline = LineStyle::none;
    LineStyle strikethrough = LineStyle::none;
    // Index into colors_; a negative index or one past the table leaves the text without a color.
    int colorIndex = 0;
    int unicodeSkip = 1;
    ParagraphState paragraph;
};

struct FontEntry {
    std::string name;
    int codepage = 0;    // 0: the document's code page
    bool symbol = false; // \fcharset2: bytes are the font's own pictures, not a code page
};

// Indents that \li and \fi give inside a \listlevel; a paragraph uses them only when it gives no
// indents of its own.
struct ListIndents {
    int left = 0, first = 0; // twips
};

// A \list from the list table: nine levels of marker formats, with indents indexed by the same
// level.
struct ListEntry {
    ListLevelFormats markers;
    std::array<ListIndents, 9> indents;
    bool simple = false; // \listsimple: one level for every item
};

// \listoverride: the list a paragraph's \ls names, and the levels whose numbering restarts.
struct ListOverride {
    // Key into lists_; lists that share an id also share counters.
    int listId = 0;
    // Indexed by the position of the \lfolevel group; a level gets a value only when its
    // \levelstartat follows \listoverridestartat.
    std::array<std::optional<long>, 9> startAt;
};

// A piece of \leveltext: a byte in the level's code page or a Unicode character.
struct LevelTextUnit {
    bool byte = false;
    char32_t value = 0;
};

// Reads one document: read() takes in the whole lexer, so each instance is used once.
class RtfReader {
public:
    explicit RtfReader(std::string_view data) : lexer_(data) {}

    AttributedString read();

private:
    void handleControlWord(const RtfToken& token);
    void handleControlSymbol(char symbol);
    void handleText(std::string_view text);
    void handleByte(unsigned char byte);
    void flushBytes();
    void emit(std::string_view utf8);
    void emitCodepoint(char32_t code);
    void endParagraph();
    // Changes only the top group, so the new destination ends with that group's closing brace.
    void startDestination(Destination destination) { state().destination = destination; }
    // Valid only once read has pushed the root state; the stack is never emptied before read
    // returns.
    GroupState& state() { return stack_.back(); }
    int currentCodepage() const;
    int fontCodepage(int font) const; // the code page of a font's text; -1: the default font
    bool symbolFont(int font) const;
    CharacterStyle characterStyle() const;
    std::optional<ParagraphStyle> paragraphStyle() const;

    // Lists.
    void closeGroup(const GroupState& closed, GroupState& parent);
    void handleListTableWord(const RtfToken& token);
    void handleNumberingWord(const RtfToken& token);
    void finishListLevel();
    void finishListMarker(const GroupState& outer);
    void countListItem();
    void appendMarker(const std::string& marker, const CharacterStyle& style);
    const ListEntry* paragraphList(int& level) const;

    RtfLexer lexer_;
    std::vector<GroupState> stack_;
    // Braces past maxRtfGroupDepth only count here; their closing braces decrement it without
    // popping, so formatting set in them stays on the capped group.
    int flatDepth_ = 0; // groups opened past the depth cap, read as part of their parent
    // Counted per token for control words, symbols and hex bytes, but per character inside text
    // runs.
    int skipCount_ = 0; // fallback characters still to skip after \uN
    char16_t pendingHighSurrogate_ = 0;
    // Set by \cell: the next text or marker on the same row gets a tab first, so the cells of a
    // row come out as tab-separated text.
    bool pendingCell_ = false;

    // Changed by \ansicpg, \mac, \pc and \pca.
    int documentCodepage_ = 1252;
    // \deff: the font used when a group's font is -1.
    int defaultFont_ = -1;
    std::map<int, FontEntry> fonts_;
    // The \fN whose name is being read in the font table; -1 between entries. Name bytes collect
    // until the ';'.
    int fontBeingDefined_ = -1;
    std::string fontNameBytes_;
    // One entry per ';' in the color table; nullopt for an entry with no components.
    std::vector<std::optional<Color>> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorComponentSeen_ = false;

    // Deferred so that bytes of a multi-byte character given as separate \'hh escapes are decoded
    // together.
    std::string pendingBytes_; // text bytes in the current code page, not yet decoded
    CodepageDecoder decoder_;
    StyledTextBuilder builder_;

    // The list table, read into these.
    std::map<int, ListEntry> lists_;        // by \listid
    std::map<int, ListOverride> overrides_; // by \ls
    // Scratch for the \list being read; closeGroup copies it into lists_ when the \list group
    // closes.
    ListEntry listBeingRead_;
    int listIdBeingRead_ = 0;
    // Index of the next \listlevel; levels past the ninth are dropped.
    size_t levelsRead_ = 0;
    ListLevelFormat levelBeingRead_;
    ListIndents levelIndents_;
    // Capped at 256 units; the first unit is the text's length.
    std::vector<LevelTextUnit> levelText_;
    // \levelnumbers bytes: 1-based positions in levelText_ where a level number goes.
    std::vector<int> levelNumbers_;
    bool levelNumbersGiven_ = false;
    int levelFont_ = -1;
    ListOverride overrideBeingRead_;
    int overrideNumber_ = 0;
    // Counts closed \lfolevel groups; it is the index into startAt.
    size_t overrideLevelsRead_ = 0;
    bool overrideStartGiven_ = false;

    // Numbering of the items as the document goes.
    std::map<int, ListCounters> listCounters_; // by \listid
    // A restart is applied once per pair, at the first item that override numbers on that level.
    std::set<std::pair<int, int>> restarted_;  // (\ls, level) whose restart has been applied
    // Counters for \pn numbering; reset when a numbered paragraph follows one without \pn
    // numbering.
    ListCounters oldCounters_;
    bool oldListOpen_ = false;  // the previous paragraph had old-style numbering
    std::string numberingText_; // \pntxtb or \pntxta being read

    // The open paragraph's list item: its marker as written, and whether it has been counted.
    std::string markerText_;
    CharacterStyle markerStyle_;
    bool markerInSymbolFont_ = false;
    // A marker is already in the paragraph, so no second one is added.
    bool paragraphHasMarker_ = false;
    // countListItem has run for this paragraph or table cell.
    bool paragraphCounted_ = false;
    bool lineHasMarker_ = false; // the output line (a whole table row) shows a marker
};

// Destinations whose content never shows as document text.
const std::unordered_set<std::string_view>& skippedDestinations() {
    // Built once. Looked up in text and font-table destinations only; \pntxta and \pntxtb met
    // inside a \pn group go to handleNumberingWord before this set is consulted.
    static const std::unordered_set<std::string_view> names{"stylesheet",
                                                            "info",
                                                            "pict",
                                                            "object",
                                                            "header",
                                                            "headerl",
                                                            "headerr",
                                                            "headerf",
                                                            "footer",
                                                            "footerl",
                                                            "footerr",
                                                            "footerf",
                                                            "footnote",
                                                            "annotation",
                                                            "atnid",
                                                            "atnauthor",
                                                            "xe",
                                                            "tc",
                                                            "rxe",
                                                            "fldinst",
                                                            "themedata",
                                                            "colorschememapping",
                                                            "datastore",
                                                            "latentstyles",
                                                            "rsidtbl",
                                                            "generator",
                                                            "filetbl",
                                                            "revtbl",
                                                            "pgdsctbl",
                                                            "nonshppict",
                                                            "bkmkstart",
                                                            "bkmkend",
                                                            "template",
                                                            "shp",
                                                            "shpinst",
                                                            "sp",
                                                            "mmathPr",
                                                            "pntxta",
                                                            "pntxtb",
                                                            "objdata",
                                                            "blipuid",
                                                            "falt",
                                                            "panose",
                                                            "fname",
                                                            "private",
                                                            "xmlnstbl",
                                                            "wgrffmtfilter",
                                                            "expandedcolortbl",
                                                            "ftnsep",
                                                            "ftnsepc",
                                                            "ftncn",
                                                            "aftnsep",
                                                            "aftnsepc",
                                                            "aftncn",
                                                            "userprops",
                                                            "docvar",
                                                            "pgptbl",
                                                            "listpicture",
                                                            "upr"};
    return names;
}

// Fails unless the first two tokens are an opening brace and \rtf; the parameter of \rtf is not
// checked.
AttributedString RtfReader::read() {
    RtfToken token = lexer_.next();
    if (token.type != RtfToken::Type::groupStart) {
        throw DocumentError("rtf: no opening group");
    }
    token = lexer_.next();
    if (token.type != RtfToken::Type::controlWord || token.word != "rtf") {
        throw DocumentError("rtf: no rtf header");
    }
    // The root group. Its closing brace ends the read.
    stack_.push_back(GroupState{});
    // Set by \*, it applies to the next control word only and is cleared at any brace.
    bool ignorableNext = false;
    for (token = lexer_.next(); token.type != RtfToken::Type::end; token = lexer_.next()) {
        switch (token.type) {
        case RtfToken::Type::groupStart:
            // Flushed before the stack changes, because the group's font and destination decide
            // how the pending bytes decode and where they go.
            flushBytes();
            skipCount_ = 0;
            ignorableNext = false;
            if (static_cast<int>(stack_.size()) >= maxRtfGroupDepth) {
                ++flatDepth_;
            } else {
                stack_.push_back(stack_.back());
            }
            break;
        case RtfToken::Type::groupEnd:
            flushBytes();
            skipCount_ = 0;
            ignorableNext = false;
            if (flatDepth_ > 0) {
                --flatDepth_;
                break;
            }
            if (state().destination == Destination::fontTable && fontBeingDefined_ >= 0) {
                // A font entry in its own group may close without its semicolon.
                fontBeingDefined_ = -1;
            }
            if (stack_.size() == 1) {
                return builder_.finish(); // the document's closing brace; the rest is ignored
            }
            // Called before the pop so that both states are still alive; the parent is passed
            // mutably so a \pn group can write its settings into it.
            closeGroup(stack_.back(), stack_[stack_.size() - 2]);
            stack_.pop_back();
            break;
        case RtfToken::Type::controlWord:
            // A control word counts as one fallback character, but \bin is still handled so its
            // binary payload gets skipped instead of being read as tokens.
            if (skipCount_ > 0) {
                --skipCount_;
                if (token.word != "bin") {
                    break;
                }
            }
            if (ignorableNext) {
                ignorableNext = false;
                // \*\word: an optional destination. Skip it unless we know the word.
                if (token.word != "ud" && token.word != "fldrslt" && token.word != "listtable" &&
                    token.word != "listoverridetable" && token.word != "pn") {
                    flushBytes();
                    startDestination(Destination::skip);
                    // The payload of \*\bin is skipped as well, so its bytes are not read as RTF.
                    if (token.word == "bin" && token.hasParameter && token.parameter > 0) {
                        lexer_.skipBytes(static_cast<std::uint64_t>(token.parameter));
                    }
                    break;
                }
            }
            handleControlWord(token);
            break;
        case RtfToken::Type::controlSymbol:
            // \* never uses up a fallback character.
            if (token.word == "*") {
                ignorableNext = true;
                break;
            }
            if (skipCount_ > 0) {
                --skipCount_;
                break;
            }
            // The symbol is the single character held in word.
            handleControlSymbol(token.word[0]);
            break;
        case RtfToken::Type::hexByte:
            if (skipCount_ > 0) {
                --skipCount_;
                break;
            }
            handleByte(token.byte);
            break;
        case RtfToken::Type::text:
            handleText(token.word);
            break;
        case RtfToken::Type::end:
            break;
        }
    }
    // Missing closing braces: keep what was read.
    flushBytes();
    return builder_.finish();
}

// Code page for the top group's font.
int RtfReader::currentCodepage() const {
    return fontCodepage(stack_.back().font);
}

// A font with no \fcharset or \cpg (codepage 0), or a font number not in the table, falls back to
// documentCodepage_.
int RtfReader::fontCodepage(int font) const {
    auto found = fonts_.find(font >= 0 ? font : defaultFont_);
    if (found != fonts_.end() && found->second.codepage != 0) {
        return found->second.codepage;
    }
    return documentCodepage_;
}

bool RtfReader::symbolFont(int font) const {
    auto found = fonts_.find(font >= 0 ? font : defaultFont_);
    return found != fonts_.end() && found->second.symbol;
}

// Snapshot of the top group's character formatting; for example \fs21 gives 10.5 points.
CharacterStyle RtfReader::characterStyle() const {
    const GroupState& s = stack_.back();
    CharacterStyle style;
    const int font = s.font >= 0 ? s.font : defaultFont_;
    if (auto found = fonts_.find(font); found != fonts_.end()) {
        style.family = found->second.name;
    }
    style.size = s.halfPoints / 2.0;
    style.bold = s.bold;
    style.italic = s.italic;
    style.hidden = s.hidden;
    style.underline = s.underline;
    style.strikethrough = s.strikethrough;
    if (s.colorIndex >= 0 && static_cast<size_t>(s.colorIndex) < colors_.size()) {
        style.color = colors_[static_cast<size_t>(s.colorIndex)];
    }
    return style;
}

// Follows \ls to overrides_ and then to lists_. Any missing link returns nullptr and leaves level
// untouched; a simple list always uses level 0.
const ListEntry* RtfReader::paragraphList(int& level) const {
    const ParagraphState& p = stack_.back().paragraph;
    if (p.listOverride <= 0) {
        return nullptr;
    }
    auto override = overrides_.find(p.listOverride);
    if (override == overrides_.end()) {
        return nullptr;
    }
    auto list = lists_.find(override->second.listId);
    if (list == lists_.end()) {
        return nullptr;
    }
    level = list->second.simple ? 0 : std::clamp(p.listLevel, 0, 8);
    return &list->second;
}

std::optional<ParagraphStyle> RtfReader::paragraphStyle() const {
    // A copy, so list indents applied here never leak back into the group state.
    ParagraphState p = stack_.back().paragraph;
    int level = 0;
    if (const ListEntry* list = paragraphList(level); list != nullptr && !p.indentsGiven) {
        // The list level's indents, unless the paragraph states its own.
        p.leftIndent = list->indents[static_cast<size_t>(level)].left;
        p.firstIndent = list->indents[static_cast<size_t>(level)].first;
    }
    ParagraphStyle style;
    style.alignment = p.alignment;
    // Twips to points, with negatives clamped: \li720\fi-360 gives headIndent 36 and
    // firstLineHeadIndent 18.
    style.headIndent = std::max(0, p.leftIndent) / 20.0;
    style.firstLineHeadIndent = std::max(0, p.leftIndent + p.firstIndent) / 20.0;
    style.tailIndent = std::max(0, p.rightIndent) / 20.0;
    style.paragraphSpacingBefore = std::max(0, p.spaceBefore) / 20.0;
    style.paragraphSpacing = std::max(0, p.spaceAfter) / 20.0;
    style.tabStops = p.tabs;
    // With \fs24, fontLine is 12 × 1.2 = 14.4. \sl360 asks for 18 points, giving 3.6;
    // \sl360\slmult1 asks for 14.4 × 1.5 = 21.6, giving 7.2.
    if (p.lineSpacing != 0) {
        // \sl gives the whole line height; our line spacing is what comes on top of the font's.
        const double fontLine = stack_.back().halfPoints / 2.0 * 1.2;
        const double wanted = p.lineMultiple ? fontLine * std::abs(p.lineSpacing) / 240.0
                                             : std::abs(p.lineSpacing) / 20.0;
        style.lineSpacing = std::max(0.0, wanted - fontLine);
    }
    // The marker is followed by a tab, so the line needs a tab stop for it.
    if (lineHasMarker_) {
        addListTabStop(style);
    }
    // A default style is not recorded at all.
    if (style == ParagraphStyle{}) {
        return std::nullopt;
    }
    return style;
}

void RtfReader::handleText(std::string_view text) {
    if (skipCount_ > 0) {
        const size_t skipped = std::min<size_t>(static_cast<size_t>(skipCount_), text.size());
        skipCount_ -= static_cast<int>(skipped);
        text.remove_prefix(skipped);
    }
    if (text.empty()) {
        return;
    }
    switch (state().destination) {
    case Destination::text:
    case Destination::listMarker:
    case Destination::numberingBefore:
    case Destination::numberingAfter:
        // Kept as bytes; flushBytes decodes them with whatever state is current when it runs.
        pendingBytes_.append(text);
        break;
    case Destination::fontTable:
        // A name runs until ';'. It is decoded with the group's code page, has trailing spaces
        // removed, and is capped at 256 bytes.
        for (char c : text) {
            if (c == ';') {
                if (fontBeingDefined_ >= 0) {
                    std::string name;
                    decoder_.decode(fontNameBytes_, currentCodepage(), name);
                    while (!name.empty() && name.back() == ' ') {
                        name.pop_back();
                    }
                    fonts_[fontBeingDefined_].name = name;
                }
                fontBeingDefined_ = -1;
                fontNameBytes_.clear();
            } else if (fontBeingDefined_ >= 0 && fontNameBytes_.size() < 256) {
                fontNameBytes_.push_back(c);
            }
        }
        break;
    case Destination::colorTable:
        // Only ';' matters in text here: "\red255\green0\blue0;" adds rgba(1, 0, 0), and a bare
        // ";" adds nullopt.
        for (char c : text) {
            if (c == ';') {
                if (colorComponentSeen_) {
                    colors_.push_back(Color::rgba(red_ / 255.0, green_ / 255.0, blue_ / 255.0));
                } else {
                    colors_.push_back(std::nullopt); // "auto"
                }
                red_ = green_ = blue_ = 0;
                colorComponentSeen_ = false;
            }
        }
        break;
    case Destination::levelText:
        // Literal characters become byte units; the length usually comes first as a \'hh escape.
        for (char c : text) {
            if (levelText_.size() < 256) {
                levelText_.push_back({true, static_cast<unsigned char>(c)});
            }
        }
        break;
    default:
        break;
    }
}

// A \'hh byte, routed by destination like text; inside \levelnumbers each byte is a 1-based
// position in the level text.
void RtfReader::handleByte(unsigned char byte) {
    switch (state().destination) {
    case Destination::text:
    case Destination::listMarker:
    case Destination::numberingBefore:
    case Destination::numberingAfter:
        pendingBytes_.push_back(static_cast<char>(byte));
        break;
    case Destination::fontTable:
        if (fontBeingDefined_ >= 0 && fontNameBytes_.size() < 256) {
            fontNameBytes_.push_back(static_cast<char>(byte));
        }
        break;
    case Destination::levelText:
        if (levelText_.size() < 256) {
            levelText_.push_back({true, byte});
        }
        break;
    case Destination::levelNumbers:
        if (levelNumbers_.size() < 16) {
            levelNumbers_.push_back(byte);
        }
        break;
    default:
        break;
    }
}

// Decodes every pending byte at once with the current state, so callers flush before changing
// font, destination or group.
void RtfReader::flushBytes() {
    if (pendingBytes_.empty()) {
        return;
    }
    const Destination destination = state().destination;
    const bool numbering =
        destination == Destination::numberingBefore || destination == Destination::numberingAfter;
    std::string utf8;
    // Symbol-font bytes map to the private-use area: \'B7 becomes U+F0B7.
    if ((destination == Destination::listMarker && symbolFont(state().font)) ||
        (numbering && symbolFont(state().paragraph.numbering.font))) {
        // A marker in a symbol font is a picture of that font: kept in its private-use form,
        // which the marker then shows as a bullet.
        for (char c : pendingBytes_) {
            appendUtf8(utf8, 0xF000 + static_cast<unsigned char>(c));
        }
    } else {
        decoder_.decode(pendingBytes_, currentCodepage(), utf8);
    }
    pendingBytes_.clear();
    emit(utf8);
}

// Only the text destination reaches the builder; marker and numbering texts are collected for
// later.
void RtfReader::emit(std::string_view utf8) {
    if (utf8.empty()) {
        return;
    }
    switch (state().destination) {
    case Destination::text:
        break;
    case Destination::listMarker:
        appendWithinMarkerLength(markerText_, utf8);
        // The style of the marker's last piece is the one it is shown in.
        markerStyle_ = characterStyle();
        markerInSymbolFont_ = symbolFont(state().font);
        return;
    case Destination::numberingBefore:
    case Destination::numberingAfter:
        // Kept short: the texts around an old-style number are part of every paragraph state,
        // copied at each group.
        appendWithinMarkerLength(numberingText_, utf8);
        return;
    default:
        return;
    }
    // The cell tab comes first, then list counting, so an item's marker goes in before its first
    // text.
    CharacterStyle style = characterStyle();
    if (pendingCell_) {
        pendingCell_ = false;
        builder_.append("\t", style);
    }
    if (!paragraphCounted_) {
        countListItem();
    }
    builder_.append(utf8, style);
}

void RtfReader::emitCodepoint(char32_t code) {
    if (code >= 0xD800 && code <= 0xDBFF) {
        pendingHighSurrogate_ = static_cast<char16_t>(code);
        return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        // A low surrogate with no high half before it shows nothing.
        if (pendingHighSurrogate_ == 0) {
            return;
        }
        code = 0x10000 + ((pendingHighSurrogate_ - 0xD800) << 10) + (code - 0xDC00);
    }
    // Any other code drops a high surrogate still held.
    pendingHighSurrogate_ = 0;
    std::string utf8;
    appendUtf8(utf8, code);
    emit(utf8);
}

// Does nothing outside text. Counting first gives an empty list item its number too; the paragraph
// style is set before the paragraph ends, and the per-paragraph marker flags are reset afterwards.
void RtfReader::endParagraph() {
    if (state().destination != Destination::text) {
        return;
    }
    if (!paragraphCounted_) {
        countListItem();
    }
    pendingCell_ = false;
    builder_.setParagraphStyle(paragraphStyle());
    builder_.endParagraph(characterStyle().attributes());
    paragraphHasMarker_ = false;
    paragraphCounted_ = false;
    lineHasMarker_ = false;
}

// A list item's marker and its tab; in a table, after the tab that ends the previous cell.
void RtfReader::appendMarker(const std::string& marker, const CharacterStyle& style) {
    if (pendingCell_) {
        pendingCell_ = false;
        builder_.append("\t", style);
    }
    // The tab after the marker lines up with the stop that paragraphStyle adds when lineHasMarker_
    // is set.
    builder_.append(marker + "\t", style);
    paragraphHasMarker_ = true;
    lineHasMarker_ = true;
}

// ---- Lists -------------------------------------------------------------------------------

void RtfReader::countListItem() {
    // Runs once per paragraph or cell. With \ls the list's counters are used; otherwise old-style
    // \pn numbering builds a one-level format on the spot.
    paragraphCounted_ = true;
    const ParagraphState& p = state().paragraph;
    std::string marker;
    int level = 0;
    const ListEntry* list = paragraphList(level);
    if (list != nullptr) {
        const ListOverride& override = overrides_.at(p.listOverride);
        ListCounters& counters = listCounters_[override.listId];
        const auto start = override.startAt[static_cast<size_t>(level)];
        // Only the first item that an override numbers on this level restarts the count.
        if (start && restarted_.insert({p.listOverride, level}).second) {
            counters.restartAt(level, *start);
        }
        marker = counters.next(list->markers, level);
    } else if (p.numbering.on) {
        const OldNumbering& n = p.numbering;
        // A \pn list begins again after any paragraph that was not \pn-numbered.
        if (!oldListOpen_) {
            oldCounters_ = ListCounters{};
        }
        // \pnlvlcont keeps the list open but shows no number.
        if (!n.continuation) {
            const int at = std::clamp(n.level, 0, 8);
            ListLevelFormats formats;
            ListLevelFormat& own = formats[static_cast<size_t>(at)];
            own.format = n.bullet ? NumberFormat::bullet : n.format;
            own.start = n.start;
            own.text = n.before;
            // With \pnlvl2, before "(" and after ")", at is 1 and the text is "(%2)". A bullet
            // shows its before text only.
            if (!n.bullet) {
                own.text += '%';
                own.text += static_cast<char>('1' + at);
                own.text += n.after;
            }
            marker = oldCounters_.next(formats, at);
        }
    }
    oldListOpen_ = p.numbering.on && list == nullptr;
    // A marker from \listtext that was already shown wins over the computed one.
    if (!paragraphHasMarker_ && !marker.empty()) {
        // In the style of the item's first text, but shown even when that text is hidden.
        CharacterStyle style = characterStyle();
        style.hidden = false;
        appendMarker(marker, style);
    }
}

// Called when a \listtext or \pntext group closes. Characters up to and including space are
// trimmed from both ends, so control characters count as blank.
void RtfReader::finishListMarker(const GroupState& outer) {
    // The marker without the spaces and tabs around it; control characters show nothing.
    std::string_view marker = markerText_;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!marker.empty() && blank(marker.front())) {
        marker.remove_prefix(1);
    }
    while (!marker.empty() && blank(marker.back())) {
        marker.remove_suffix(1);
    }
    // Shown only when the group sits directly in text and no marker was added yet; since \listtext
    // usually comes before the paragraph's text, the written marker normally appears ahead of the
    // computed one.
    if (!marker.empty() && !paragraphHasMarker_ && outer.destination == Destination::text) {
        CharacterStyle style = markerStyle_;
        // The bullet it became is in every font, so no family is set.
        if (markerInSymbolFont_) {
            style.family.clear(); // the bullet it became is in every font
        }
        appendMarker(visibleBullet(marker), style);
    }
    markerText_.clear();
}

void RtfReader::finishListLevel() {
    // Levels past the ninth are dropped.
    if (levelsRead_ >= listBeingRead_.markers.size()) {
        return;
    }
    ListLevelFormat& level = listBeingRead_.markers[levelsRead_];
    level = levelBeingRead_;
    listBeingRead_.indents[levelsRead_] = levelIndents_;
    // \leveltext: its length, then the text, \'00..\'08 standing for the numbers of levels 1..9
    // where \levelnumbers points.
    std::string text;
    // With no \leveltext, a numbered level gets "%N." (for example "%1." for the first level) and
    // a bullet level gets nothing.
    if (levelText_.empty()) {
        if (level.format != NumberFormat::bullet) {
            text = {'%', static_cast<char>('1' + levelsRead_), '.'};
        }
    } else {
        // The first unit is the length, clamped to the units actually read: \'02\'00. gives the
        // units 0 and '.', which become "%1.".
        const size_t length = std::min<size_t>(levelText_[0].value, levelText_.size() - 1);
        for (size_t k = 1; k <= length; ++k) {
            const LevelTextUnit unit = levelText_[k];
            // A bullet shows no number.
            const bool numberHere =
                level.format != NumberFormat::bullet &&
                (!levelNumbersGiven_ || std::find(levelNumbers_.begin(), levelNumbers_.end(),
                                                  static_cast<int>(k)) != levelNumbers_.end());
            // A unit below 9 at a numbered position becomes the placeholder for that level's
            // number.
            if (unit.value < 9 && numberHere) {
                text += '%';
                text += static_cast<char>('1' + unit.value);
            } else if (unit.value < 0x20 || (unit.value >= 0xD800 && unit.value <= 0xDFFF)) {
                continue; // nothing to show
            } else if (!unit.byte || unit.value < 0x80) {
                appendUtf8(text, unit.value);
            } else if (symbolFont(levelFont_)) {
                appendUtf8(text, 0xF000 + unit.value);
            } else {
                // Any other byte is decoded alone in the level font's code page.
                const char byte = static_cast<char>(unit.value);
                decoder_.decode(std::string_view(&byte, 1), fontCodepage(levelFont_), text);
            }
        }
    }
    level.text = text;
    ++levelsRead_;
}

// A group that set a destination of its own ends it: what was read there goes where it belongs.
void RtfReader::closeGroup(const GroupState& closed, GroupState& parent) {
    // A nested group with the same destination finishes nothing; only the group that switched
    // destination does.
    const Destination inner = closed.destination;
    const Destination outer = parent.destination;
    if (inner == outer) {
        return;
    }
    switch (inner) {
    case Destination::listMarker:
        finishListMarker(parent);
        break;
    case Destination::listLevel:
        // A \listlevel is kept only when it closes directly inside a \list.
        if (outer == Destination::list) {
            finishListLevel();
        }
        break;
    case Destination::list:
        // At most 4096 lists; a repeated \listid replaces the earlier one.
        if (outer == Destination::listTable && lists_.size() < 4096) {
            lists_[listIdBeingRead_] = listBeingRead_;
        }
        break;
    case Destination::listOverride:
        // An override with no \ls, or with \ls0, is dropped.
        if (outer == Destination::listOverrideTable && overrideNumber_ > 0 &&
            overrides_.size() < 4096) {
            overrides_[overrideNumber_] = overrideBeingRead_;
        }
        break;
    case Destination::overrideLevel:
        // Each closed \lfolevel moves the index on, whether or not it gave a start.
        ++overrideLevelsRead_;
        break;
    case Destination::numberingBefore:
        // The text goes into the parent's paragraph state, which is the \pn group's copy; that
        // copy reaches the paragraph when the \pn group closes.
        parent.paragraph.numbering.before = std::move(numberingText_);
        numberingText_.clear();
        break;
    case Destination::numberingAfter:
        parent.paragraph.numbering.after = std::move(numberingText_);
        numberingText_.clear();
        break;
    case Destination::numbering:
        if (outer == Destination::text) {
            // \pn settings apply only when their group closes inside text.
            parent.paragraph.numbering = closed.paragraph.numbering;
            parent.paragraph.numbering.on = true;
        }
        break;
    default:
        break;
    }
}

void RtfReader::handleListTableWord(const RtfToken& token) {
    const std::string_view w = token.word;
    const int p = token.parameter;
    GroupState& s = state();
    Destination& d = s.destination;
    if (d == Destination::levelText) {
        if (w == "u" && token.hasParameter) {
            if (levelText_.size() < 256) {
                levelText_.push_back({false, static_cast<char32_t>(p < 0 ? p + 65536 : p)});
            }
            skipCount_ = s.unicodeSkip;
        } else if (w == "uc") {
            s.unicodeSkip = std::clamp(p, 0, 16);
        }
        return;
    }
    // Starting a \list or \listlevel resets the scratch state that belongs to it.
    if (w == "list" && d == Destination::listTable) {
        d = Destination::list;
        listBeingRead_ = ListEntry{};
        listIdBeingRead_ = 0;
        levelsRead_ = 0;
    } else if (w == "listlevel" && d == Destination::list) {
        d = Destination::listLevel;
        levelBeingRead_ = ListLevelFormat{};
        levelIndents_ = ListIndents{};
        levelText_.clear();
        levelNumbers_.clear();
        levelNumbersGiven_ = false;
        levelFont_ = -1;
    } else if (w == "listid") {
        if (d == Destination::list) {
            listIdBeingRead_ = p;
        } else if (d == Destination::listOverride) {
            overrideBeingRead_.listId = p;
        }
    } else if (w == "listsimple" && d == Destination::list) {
        listBeingRead_.simple = !token.hasParameter || p != 0;
    } else if (w == "listoverride" && d == Destination::listOverrideTable) {
        d = Destination::listOverride;
        overrideBeingRead_ = ListOverride{};
        overrideNumber_ = 0;
        overrideLevelsRead_ = 0;
    } else if (w == "ls" && d == Destination::listOverride) {
        overrideNumber_ = p;
    } else if (w == "lfolevel" && d == Destination::listOverride) {
        d = Destination::overrideLevel;
        overrideStartGiven_ = false;
    } else if (w == "listoverridestartat" && d == Destination::overrideLevel) {
        overrideStartGiven_ = true;
    } else if (w == "levelstartat") {
        if (d == Destination::listLevel) {
            levelBeingRead_.start = p;
        } else if (d == Destination::overrideLevel && overrideStartGiven_ &&
                   overrideLevelsRead_ < overrideBeingRead_.startAt.size()) {
            overrideBeingRead_.startAt[overrideLevelsRead_] = p;
        }
    } else if (d != Destination::listLevel) {
        return; // what remains describes one level
    } else if (w == "levelnfc") {
        levelBeingRead_.format = wordNumberFormat(p);
    } else if (w == "leveltext") {
        d = Destination::levelText;
    } else if (w == "levelnumbers") {
        d = Destination::levelNumbers;
        levelNumbersGiven_ = true;
    } else if (w == "li" || w == "lin") {
        levelIndents_.left = std::clamp(p, -31680, 31680);
    } else if (w == "fi") {
        levelIndents_.first = std::clamp(p, -31680, 31680);
    } else if (w == "f" && token.hasParameter) {
        levelFont_ = p;
    }
}

// Writes into the \pn group's own copy of the numbering; closeGroup copies it into the paragraph.
void RtfReader::handleNumberingWord(const RtfToken& token) {
    const std::string_view w = token.word;
    const int p = token.parameter;
    GroupState& s = state();
    OldNumbering& n = s.paragraph.numbering;
    if (w == "pnlvlbody") {
        n.level = 0;
        n.bullet = false;
    } else if (w == "pnlvlblt") {
        n.level = 0;
        n.bullet = true;
    } else if (w == "pnlvl" && token.hasParameter) {
        // \pnlvl1..9 become levels 0..8.
        n.level = std::clamp(p, 1, 9) - 1;
    } else if (w == "pnlvlcont") {
        n.continuation = true;
    } else if (w == "pndec" || w == "pnord" || w == "pnordt" || w == "pncard") {
        n.format = NumberFormat::decimal;
    } else if (w == "pnucltr") {
        n.format = NumberFormat::upperLetter;
    } else if (w == "pnlcltr") {
        n.format = NumberFormat::lowerLetter;
    } else if (w == "pnucrm") {
        n.format = NumberFormat::upperRoman;
    } else if (w == "pnlcrm") {
        n.format = NumberFormat::lowerRoman;
    } else if (w == "pnstart") {
        n.start = p;
    } else if (w == "pnf" && token.hasParameter) {
        n.font = p;
    } else if (w == "pntxtb") {
        s.destination = Destination::numberingBefore;
        numberingText_.clear();
    } else if (w == "pntxta") {
        s.destination = Destination::numberingAfter;
        numberingText_.clear();
    }
}

// The flush first makes bytes that came before the symbol decode ahead of its text.
void RtfReader::handleControlSymbol(char symbol) {
    flushBytes();
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        emit(std::string_view(&symbol, 1));
        break;
    case '~':
        emit("\u00A0");
        break;
    case '_':
        emit("\u2011");
        break;
    case '\t':
        emit("\t");
        break;
    default:
        break; // \- optional hyphen, \| \: index marks and the rest show nothing
    }
}

// Destinations are tested in a fixed order; \bin is handled before all of them, so its payload is
// skipped in every destination.
void RtfReader::handleControlWord(const RtfToken& token) {
    const std::string_view w = token.word;
    const int p = token.parameter;
    // \b and \b1 turn a property on; \b0 turns it off.
    const bool on = !token.hasParameter || p != 0;
    GroupState& s = state();

    if (w == "bin") {
        flushBytes();
        if (token.hasParameter && p > 0) {
            lexer_.skipBytes(static_cast<std::uint64_t>(p));
        }
        return;
    }
    if (s.destination == Destination::fontTable) {
        if (w == "f" && token.hasParameter) {
            fontBeingDefined_ = p;
            fontNameBytes_.clear();
            fonts_[p] = FontEntry{};
        } else if (w == "fcharset" && fontBeingDefined_ >= 0) {
            fonts_[fontBeingDefined_].codepage = CodepageDecoder::codepageOfCharset(p);
            fonts_[fontBeingDefined_].symbol = p == 2;
        } else if (w == "cpg" && fontBeingDefined_ >= 0 && p > 0) {
            fonts_[fontBeingDefined_].codepage = p;
        } else if (w == "u" && fontBeingDefined_ >= 0) {
            skipCount_ = s.unicodeSkip;
        } else if (skippedDestinations().count(w) != 0) {
            s.destination = Destination::skip;
        }
        return;
    }
    if (s.destination == Destination::colorTable) {
        if (w == "red") {
            red_ = std::clamp(p, 0, 255), colorComponentSeen_ = true;
        } else if (w == "green") {
            green_ = std::clamp(p, 0, 255), colorComponentSeen_ = true;
        } else if (w == "blue") {
            blue_ = std::clamp(p, 0, 255), colorComponentSeen_ = true;
        }
        return;
    }
    if (s.destination == Destination::skip) {
        if (w == "ud") {
            s.destination = Destination::text; // the Unicode half of \upr
        }
        return;
    }
    if (s.destination == Destination::numbering) {
        handleNumberingWord(token);
        return;
    }
    if (inListTable(s.destination) || s.destination == Destination::levelText ||
        s.destination == Destination::levelNumbers) {
        flushBytes();
        handleListTableWord(token);
        return;
    }

    // Text destination. Formatting changes end the run of bytes decoded with the old state.
    flushBytes();
    if (w == "fonttbl") {
        s.destination = Destination::fontTable;
    } else if (w == "colortbl") {
        s.destination = Destination::colorTable;
        // Cleared, so a second color table replaces the first.
        colors_.clear();
    } else if (skippedDestinations().count(w) != 0) {
        s.destination = Destination::skip;
    } else if (w == "ansicpg" && p > 0) {
        documentCodepage_ = p;
    } else if (w == "mac") {
        documentCodepage_ = 10000;
    } else if (w == "pc") {
        documentCodepage_ = 437;
    } else if (w == "pca") {
        documentCodepage_ = 850;
    } else if (w == "deff") {
        defaultFont_ = p;
    } else if (w == "par" || w == "sect" || w == "page") {
        // In a table cell the paragraph becomes a space, and its marker flags are reset so each
        // cell paragraph is counted as an item.
        if (s.paragraph.inTable && w == "par") {
            emit(" "); // paragraphs inside a cell stay on the row's line
            paragraphHasMarker_ = paragraphCounted_ = false;
        } else {
            endParagraph();
        }
    } else if (w == "line") {
        if (s.destination == Destination::text) {
            builder_.lineBreak(characterStyle());
        }
    } else if (w == "tab") {
        emit("\t");
    } else if (w == "cell" || w == "nestcell") {
        // Each cell's paragraph is an item of its own, an empty one too.
        if (s.destination == Destination::text) {
            if (!paragraphCounted_) {
                countListItem();
            }
            paragraphHasMarker_ = paragraphCounted_ = false;
        }
        pendingCell_ = true;
    } else if (w == "row" || w == "nestrow") {
        if (s.destination == Destination::text) {
            paragraphCounted_ = true; // the row's end is no item
        }
        endParagraph();
    } else if (w == "u" && token.hasParameter) {
        // Wrapped to 0..65535, masked to 21 bits, then followed by skipping its fallback
        // characters.
        emitCodepoint(static_cast<char32_t>(p < 0 ? p + 65536 : p) & 0x1FFFFF);
        skipCount_ = s.unicodeSkip;
    } else if (w == "uc") {
        s.unicodeSkip = std::clamp(p, 0, 16);
    } else if (w == "emdash") {
        emit("\u2014");
    } else if (w == "endash") {
        emit("\u2013");
    } else if (w == "bullet") {
        emit("\u2022");
    } else if (w == "lquote") {
        emit("\u2018");
    } else if (w == "rquote") {
        emit("\u2019");
    } else if (w == "ldblquote") {
        emit("\u201C");
    } else if (w == "rdblquote") {
        emit("\u201D");
    } else if (w == "emspace") {
        emit("\u2003");
    } else if (w == "enspace") {
        emit("\u2002");
    } else if (w == "plain") {
        // Resets character formatting only; the skip count, paragraph state and destination are
        // kept.
        const int skip = s.unicodeSkip;
        const ParagraphState paragraph = s.paragraph;
        const Destination destination = s.destination;
        s = GroupState{};
        s.unicodeSkip = skip;
        s.paragraph = paragraph;
        s.destination = destination;
    } else if (w == "b") {
        s.bold = on;
    } else if (w == "i") {
        s.italic = on;
    } else if (w == "v") {
        s.hidden = on;
    } else if (w == "ul") {
        s.underline = on ? LineStyle::single : LineStyle::none;
    } else if (w == "ulnone") {
        s.underline = LineStyle::none;
    } else if (w == "uldb") {
        s.underline = on ? LineStyle::doubled : LineStyle::none;
    } else if (w == "ulth" || w == "ulthd" || w == "ulthdash") {
        s.underline = on ? LineStyle::thick : LineStyle::none;
    } else if (w == "uld" || w == "uldash" || w == "uldashd" || w == "ulw" || w == "ulwave") {
        s.underline = on ? LineStyle::single : LineStyle::none;
    } else if (w == "strike") {
        s.strikethrough = on ? LineStyle::single : LineStyle::none;
    } else if (w == "striked") {
        s.strikethrough = on ? LineStyle::doubled : LineStyle::none;
    } else if (w == "fs" && token.hasParameter) {
        // Zero or negative gives the default 24; the value is capped at 3276 half-points.
        s.halfPoints = p > 0 ? std::min(p, 3276) : 24;
    } else if (w == "f" && token.hasParameter) {
        s.font = p;
    } else if (w == "cf") {
        s.colorIndex = p;
    } else if (w == "pard") {
        // Also clears list membership and old-style numbering.
        s.paragraph = ParagraphState{};
    } else if (w == "intbl") {
        s.paragraph.inTable = true;
    } else if (w == "ql") {
        s.paragraph.alignment = TextAlignment::left;
    } else if (w == "qc") {
        s.paragraph.alignment = TextAlignment::center;
    } else if (w == "qr") {
        s.paragraph.alignment = TextAlignment::right;
    } else if (w == "qj" || w == "qd") {
        s.paragraph.alignment = TextAlignment::justified;
    } else if (w == "li" || w == "lin") {
        s.paragraph.leftIndent = std::clamp(p, -31680, 31680);
        s.paragraph.indentsGiven = true;
    } else if (w == "ri" || w == "rin") {
        s.paragraph.rightIndent = std::clamp(p, -31680, 31680);
    } else if (w == "fi") {
        s.paragraph.firstIndent = std::clamp(p, -31680, 31680);
        s.paragraph.indentsGiven = true;
    } else if (w == "sb") {
        s.paragraph.spaceBefore = std::clamp(p, 0, 31680);
    } else if (w == "sa") {
        s.paragraph.spaceAfter = std::clamp(p, 0, 31680);
    } else if (w == "sl") {
        s.paragraph.lineSpacing = std::clamp(p, -31680, 31680);
    } else if (w == "slmult") {
        s.paragraph.lineMultiple = on;
    } else if (w == "tqc") {
        s.paragraph.nextTabAlignment = TextAlignment::center;
    } else if (w == "tqr") {
        s.paragraph.nextTabAlignment = TextAlignment::right;
    } else if ((w == "tx" || w == "tb") && token.hasParameter) {
        // At most 64 tab stops, given in points.
        if (s.paragraph.tabs.size() < 64) {
            s.paragraph.tabs.push_back(
                {std::clamp(p, 0, 31680) / 20.0, s.paragraph.nextTabAlignment});
        }
        s.paragraph.nextTabAlignment = TextAlignment::left;
    } else if (w == "listtable" && s.destination == Destination::text) {
        s.destination = Destination::listTable;
    } else if (w == "listoverridetable" && s.destination == Destination::text) {
        s.destination = Destination::listOverrideTable;
    } else if (w == "listtext" || w == "pntext") {
        // One marker per paragraph: a second one, or one inside another, is not shown.
        s.destination = s.destination == Destination::text && !paragraphHasMarker_
                            ? Destination::listMarker
                            : Destination::skip;
        markerText_.clear();
    } else if (w == "pn" && s.destination == Destination::text) {
        s.destination = Destination::numbering;
        s.paragraph.numbering = OldNumbering{};
    } else if (w == "ls") {
        // A negative \ls counts as 0, which is outside any list.
        s.paragraph.listOverride = std::max(0, p);
    } else if (w == "ilvl") {
        s.paragraph.listLevel = std::clamp(p, 0, 8);
    }
    // Every other word (page setup, document properties, shading, ...) changes nothing we keep.
}

} // namespace

// A fresh reader for each call; throws DocumentError when the data lacks the RTF header.
AttributedString readRtf(std::string_view data) {
    return RtfReader(data).read();
}

} // namespace vrix
