#include "platform/documents/rtf_reader.h"

#include "platform/documents/codepage_decoder.h"
#include "platform/documents/document_error.h"
#include "platform/documents/rtf_lexer.h"
#include "platform/documents/styled_text_builder.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

namespace vrix {

namespace {

enum class Destination {
    text,       // visible text
    skip,       // ignored with everything inside
    fontTable,  // \fonttbl
    colorTable, // \colortbl
};

struct ParagraphState {
    TextAlignment alignment = TextAlignment::left;
    int leftIndent = 0; // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool inTable = false;
    std::vector<TabStop> tabs;
    TextAlignment nextTabAlignment = TextAlignment::left;
};

struct GroupState {
    Destination destination = Destination::text;
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool hidden = false;
    LineStyle underline = LineStyle::none;
    LineStyle strikethrough = LineStyle::none;
    int colorIndex = 0;
    int unicodeSkip = 1;
    ParagraphState paragraph;
};

struct FontEntry {
    std::string name;
    int codepage = 0; // 0: the document's code page
};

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
    void startDestination(Destination destination) { state().destination = destination; }
    GroupState& state() { return stack_.back(); }
    int currentCodepage() const;
    CharacterStyle characterStyle() const;
    std::optional<ParagraphStyle> paragraphStyle() const;

    RtfLexer lexer_;
    std::vector<GroupState> stack_;
    int flatDepth_ = 0; // groups opened past the depth cap, read as part of their parent
    int skipCount_ = 0; // fallback characters still to skip after \uN
    char16_t pendingHighSurrogate_ = 0;
    bool pendingCell_ = false;

    int documentCodepage_ = 1252;
    int defaultFont_ = -1;
    std::map<int, FontEntry> fonts_;
    int fontBeingDefined_ = -1;
    std::string fontNameBytes_;
    std::vector<std::optional<Color>> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorComponentSeen_ = false;

    std::string pendingBytes_; // text bytes in the current code page, not yet decoded
    CodepageDecoder decoder_;
    StyledTextBuilder builder_;
};

// Destinations whose content never shows as document text.
const std::unordered_set<std::string_view>& skippedDestinations() {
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
                                                            "listtable",
                                                            "listoverridetable",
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
                                                            "pntext",
                                                            "pntxta",
                                                            "pntxtb",
                                                            "listtext",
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

AttributedString RtfReader::read() {
    RtfToken token = lexer_.next();
    if (token.type != RtfToken::Type::groupStart) {
        throw DocumentError("rtf: no opening group");
    }
    token = lexer_.next();
    if (token.type != RtfToken::Type::controlWord || token.word != "rtf") {
        throw DocumentError("rtf: no rtf header");
    }
    stack_.push_back(GroupState{});
    bool ignorableNext = false;
    for (token = lexer_.next(); token.type != RtfToken::Type::end; token = lexer_.next()) {
        switch (token.type) {
        case RtfToken::Type::groupStart:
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
            stack_.pop_back();
            if (stack_.empty()) {
                return builder_.finish(); // the document's closing brace; the rest is ignored
            }
            break;
        case RtfToken::Type::controlWord:
            if (skipCount_ > 0) {
                --skipCount_;
                if (token.word != "bin") {
                    break;
                }
            }
            if (ignorableNext) {
                ignorableNext = false;
                // \*\word: an optional destination. Skip it unless we know the word.
                if (token.word != "ud" && token.word != "fldrslt") {
                    flushBytes();
                    startDestination(Destination::skip);
                    if (token.word == "bin" && token.hasParameter && token.parameter > 0) {
                        lexer_.skipBytes(static_cast<std::uint64_t>(token.parameter));
                    }
                    break;
                }
            }
            handleControlWord(token);
            break;
        case RtfToken::Type::controlSymbol:
            if (token.word == "*") {
                ignorableNext = true;
                break;
            }
            if (skipCount_ > 0) {
                --skipCount_;
                break;
            }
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

int RtfReader::currentCodepage() const {
    const int font = stack_.back().font >= 0 ? stack_.back().font : defaultFont_;
    auto found = fonts_.find(font);
    if (found != fonts_.end() && found->second.codepage != 0) {
        return found->second.codepage;
    }
    return documentCodepage_;
}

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

std::optional<ParagraphStyle> RtfReader::paragraphStyle() const {
    const ParagraphState& p = stack_.back().paragraph;
    ParagraphStyle style;
    style.alignment = p.alignment;
    style.headIndent = std::max(0, p.leftIndent) / 20.0;
    style.firstLineHeadIndent = std::max(0, p.leftIndent + p.firstIndent) / 20.0;
    style.tailIndent = std::max(0, p.rightIndent) / 20.0;
    style.paragraphSpacingBefore = std::max(0, p.spaceBefore) / 20.0;
    style.paragraphSpacing = std::max(0, p.spaceAfter) / 20.0;
    style.tabStops = p.tabs;
    if (p.lineSpacing != 0) {
        // \sl gives the whole line height; our line spacing is what comes on top of the font's.
        const double fontLine = stack_.back().halfPoints / 2.0 * 1.2;
        const double wanted = p.lineMultiple ? fontLine * std::abs(p.lineSpacing) / 240.0
                                             : std::abs(p.lineSpacing) / 20.0;
        style.lineSpacing = std::max(0.0, wanted - fontLine);
    }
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
        pendingBytes_.append(text);
        break;
    case Destination::fontTable:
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
    case Destination::skip:
        break;
    }
}

void RtfReader::handleByte(unsigned char byte) {
    if (state().destination == Destination::text) {
        pendingBytes_.push_back(static_cast<char>(byte));
    } else if (state().destination == Destination::fontTable && fontBeingDefined_ >= 0 &&
               fontNameBytes_.size() < 256) {
        fontNameBytes_.push_back(static_cast<char>(byte));
    }
}

void RtfReader::flushBytes() {
    if (pendingBytes_.empty()) {
        return;
    }
    std::string utf8;
    decoder_.decode(pendingBytes_, currentCodepage(), utf8);
    pendingBytes_.clear();
    emit(utf8);
}

void RtfReader::emit(std::string_view utf8) {
    if (state().destination != Destination::text || utf8.empty()) {
        return;
    }
    CharacterStyle style = characterStyle();
    if (pendingCell_) {
        pendingCell_ = false;
        builder_.append("\t", style);
    }
    builder_.append(utf8, style);
}

void RtfReader::emitCodepoint(char32_t code) {
    if (code >= 0xD800 && code <= 0xDBFF) {
        pendingHighSurrogate_ = static_cast<char16_t>(code);
        return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        if (pendingHighSurrogate_ == 0) {
            return;
        }
        code = 0x10000 + ((pendingHighSurrogate_ - 0xD800) << 10) + (code - 0xDC00);
    }
    pendingHighSurrogate_ = 0;
    std::string utf8;
    appendUtf8(utf8, code);
    emit(utf8);
}

void RtfReader::endParagraph() {
    if (state().destination != Destination::text) {
        return;
    }
    pendingCell_ = false;
    builder_.setParagraphStyle(paragraphStyle());
    builder_.endParagraph(characterStyle().attributes());
}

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

void RtfReader::handleControlWord(const RtfToken& token) {
    const std::string_view w = token.word;
    const int p = token.parameter;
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

    // Text destination. Formatting changes end the run of bytes decoded with the old state.
    flushBytes();
    if (w == "fonttbl") {
        s.destination = Destination::fontTable;
    } else if (w == "colortbl") {
        s.destination = Destination::colorTable;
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
        if (s.paragraph.inTable && w == "par") {
            emit(" "); // paragraphs inside a cell stay on the row's line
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
        pendingCell_ = true;
    } else if (w == "row" || w == "nestrow") {
        endParagraph();
    } else if (w == "u" && token.hasParameter) {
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
        s.halfPoints = p > 0 ? std::min(p, 3276) : 24;
    } else if (w == "f" && token.hasParameter) {
        s.font = p;
    } else if (w == "cf") {
        s.colorIndex = p;
    } else if (w == "pard") {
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
    } else if (w == "ri" || w == "rin") {
        s.paragraph.rightIndent = std::clamp(p, -31680, 31680);
    } else if (w == "fi") {
        s.paragraph.firstIndent = std::clamp(p, -31680, 31680);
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
        if (s.paragraph.tabs.size() < 64) {
            s.paragraph.tabs.push_back(
                {std::clamp(p, 0, 31680) / 20.0, s.paragraph.nextTabAlignment});
        }
        s.paragraph.nextTabAlignment = TextAlignment::left;
    }
    // Every other word (page setup, document properties, shading, ...) changes nothing we keep.
}

} // namespace

AttributedString readRtf(std::string_view data) {
    return RtfReader(data).read();
}

} // namespace vrix
