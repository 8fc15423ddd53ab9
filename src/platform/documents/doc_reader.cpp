#include "platform/documents/doc_reader.h"

#include "platform/documents/codepage_decoder.h"
#include "platform/documents/document_error.h"
#include "platform/documents/list_markers.h"
#include "platform/documents/styled_text_builder.h"
#include "platform/documents/styled_text_wire.h"
#include "platform/files/regular_file.h"
#include "platform/text/utf8.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <wv.h>

namespace vrix {

namespace {

// libwv crashes and loops on some damaged files, and keeps global state: each read runs in a
// child process of its own, bounded in time, memory and output.
constexpr rlim_t childCpuSeconds = 20;
constexpr long long childWallSeconds = 30;
constexpr rlim_t childExtraMemory = 1024ull * 1024 * 1024;
constexpr size_t maxChildOutput = 512ull * 1024 * 1024;

// The colour table of Word's ico values (0 is automatic).
std::optional<Color> icoColor(unsigned ico) {
    static const unsigned table[] = {0x000000, 0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF,
                                     0xFF0000, 0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000,
                                     0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0};
    if (ico == 0 || ico >= sizeof table / sizeof table[0])
        return std::nullopt;
    const unsigned rgb = table[ico];
    return Color::rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

struct DocContext {
    StyledTextBuilder builder;
    CodepageDecoder decoder;
    CharacterStyle style;
    bool inTable = false;
    int fieldDepth = 0;
    bool fieldInstruction = false;
    wvParseStruct* ps = nullptr;
    char16_t highSurrogate = 0;

    // Lists: one set of counters per list (LST), and the list instances (LFO) whose restart
    // has been applied at a level.
    std::map<U32, ListCounters> listCounters;
    std::set<std::pair<int, int>> restarted;
    // Made at the first list paragraph: each list by its id, and where each instance's
    // overrides begin (the overrides of all instances are stored one after the other).
    bool listsIndexed = false;
    std::map<U32, const LST*> listsById;
    std::vector<U32> firstOverride;
    std::string pendingMarker; // shown before the paragraph's first character
};

// A level as Word stores it: its number text holds the characters 0..8 where the numbers of
// levels 1..9 go.
ListLevelFormat levelFormat(const LVL& lvl) {
    ListLevelFormat format;
    format.format = wordNumberFormat(lvl.lvlf.nfc);
    format.start = static_cast<long>(lvl.lvlf.iStartAt);
    format.text.clear();
    if (lvl.numbertext != nullptr) {
        const unsigned length = std::min<unsigned>(lvl.numbertext[0], 64);
        for (unsigned k = 1; k <= length; ++k) {
            const unsigned unit = lvl.numbertext[k];
            if (unit < 9 && format.format == NumberFormat::bullet) {
                continue; // a number has no place in a bullet: the bullet shows
            }
            if (unit < 9) {
                format.text += '%';
                format.text += static_cast<char>('1' + unit);
            } else if (unit >= 0x20 && (unit < 0xD800 || unit > 0xDFFF)) {
                appendUtf8(format.text, unit);
            }
        }
    }
    return format;
}

struct Indents {
    std::optional<int> left, firstLine; // twips
};

// The indents a level's paragraph properties state. libwv applies them under the paragraph's
// own, but knows only Word 97's indent codes; Word 2000 and later (and LibreOffice) state them
// with the newer ones.
Indents levelIndents(const LVL& lvl) {
    Indents indents;
    const U8* grpprl = lvl.grpprlPapx;
    const size_t size = lvl.lvlf.cbGrpprlPapx;
    for (size_t at = 0; grpprl != nullptr && at + 2 <= size;) {
        const unsigned sprm = grpprl[at] | (grpprl[at + 1] << 8);
        at += 2;
        // The operand's size by the code's top bits; a variable one starts with its length.
        const int fixed = wvSprmLen(static_cast<int>(sprm >> 13));
        size_t operand = static_cast<size_t>(fixed);
        if (fixed < 0) {
            if (at >= size || grpprl[at] == 255)
                return indents;
            operand = 1 + grpprl[at];
        }
        if (at + operand > size)
            break;
        // The indent codes have two-byte operands.
        if (sprm == 0x840F || sprm == 0x845E)
            indents.left = static_cast<S16>(grpprl[at] | (grpprl[at + 1] << 8));
        else if (sprm == 0x8411 || sprm == 0x8460)
            indents.firstLine = static_cast<S16>(grpprl[at] | (grpprl[at + 1] << 8));
        at += operand;
    }
    return indents;
}

struct ListItem {
    std::string marker;
    Indents indents;
};

// The marker of a paragraph in a list (pap.ilfo, pap.ilvl), counted as Word counts: the list
// instance (LFO) names its list (LST) and may override a level's format or restart it.
ListItem listItem(DocContext& c, const PAP& pap) {
    const wvParseStruct& ps = *c.ps;
    if (pap.ilfo <= 0 || ps.lfo == nullptr || static_cast<U32>(pap.ilfo) > ps.nolfo ||
        ps.lst == nullptr)
        return {};
    if (!c.listsIndexed) {
        c.listsIndexed = true;
        for (U16 i = 0; i < ps.noofLST; ++i) {
            if (ps.lst[i].lvl != nullptr)
                c.listsById.try_emplace(ps.lst[i].lstf.lsid, &ps.lst[i]);
        }
        c.firstOverride.resize(ps.nolfo + 1, 0);
        for (U32 i = 0; i < ps.nolfo; ++i)
            c.firstOverride[i + 1] = c.firstOverride[i] + ps.lfo[i].clfolvl;
    }
    const auto instance = static_cast<U32>(pap.ilfo - 1);
    const LFO& lfo = ps.lfo[instance];
    const auto found = c.listsById.find(lfo.lsid);
    if (found == c.listsById.end())
        return {};
    const LST* list = found->second;
    const bool simple = list->lstf.fSimpleList != 0;
    const int level = simple ? 0 : std::min<int>(pap.ilvl, 8);
    ListLevelFormats formats;
    for (size_t i = 0; i < (simple ? 1 : formats.size()); ++i)
        formats[i] = levelFormat(list->lvl[i]);

    const U32 first = c.firstOverride[instance];
    const LFOLVL* override = nullptr;
    const LVL* overrideLevel = nullptr;
    for (U32 k = first; ps.lfolvl != nullptr && k < first + lfo.clfolvl && k < ps.nooflvl; ++k) {
        if (static_cast<int>(ps.lfolvl[k].ilvl) == level) {
            override = &ps.lfolvl[k];
            if (override->fFormatting && ps.lvl != nullptr)
                overrideLevel = &ps.lvl[k];
        }
    }
    if (overrideLevel != nullptr)
        formats[static_cast<size_t>(level)] = levelFormat(*overrideLevel);
    ListItem item;
    item.indents =
        levelIndents(overrideLevel != nullptr ? *overrideLevel : list->lvl[simple ? 0 : level]);

    ListCounters& counters = c.listCounters[lfo.lsid];
    if (override != nullptr && override->fStartAt && c.restarted.insert({pap.ilfo, level}).second) {
        const U32 start =
            overrideLevel != nullptr ? overrideLevel->lvlf.iStartAt : override->iStartAt;
        counters.restartAt(level, static_cast<long>(start));
    }
    item.marker = counters.next(formats, level);
    return item;
}

void appendPendingMarker(DocContext& c) {
    if (c.pendingMarker.empty())
        return;
    // In the style of the item's first text, but shown even when that text is hidden or deleted.
    CharacterStyle style = c.style;
    style.hidden = false;
    c.builder.append(c.pendingMarker + "\t", style);
    c.pendingMarker.clear();
}

void appendUtf16(DocContext& c, char16_t unit) {
    // libwv hands out UTF-16 units: pair the surrogates, drop lone ones.
    char32_t code = unit;
    if (code >= 0xD800 && code <= 0xDBFF) {
        c.highSurrogate = unit;
        return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        if (c.highSurrogate == 0)
            return;
        code = 0x10000 + ((c.highSurrogate - 0xD800u) << 10) + (code - 0xDC00u);
    }
    c.highSurrogate = 0;
    std::string utf8;
    appendUtf8(utf8, code);
    c.builder.append(utf8, c.style);
}

int charHandler(wvParseStruct* ps, U16 character, U8 type, U16 lid) {
    auto& c = *static_cast<DocContext*>(ps->userData);
    switch (character) {
    case 19: // field begin: the instruction follows
        ++c.fieldDepth;
        c.fieldInstruction = true;
        return 0;
    case 20: // field separator: the result follows
        c.fieldInstruction = false;
        return 0;
    case 21: // field end
        if (c.fieldDepth > 0)
            --c.fieldDepth;
        c.fieldInstruction = false;
        return 0;
    default:
        break;
    }
    if (c.fieldInstruction)
        return 0;
    appendPendingMarker(c);
    switch (character) {
    case 13: // paragraph mark: the paragraph element ends it
    case 12: // page or section break
    case 31: // optional hyphen
    case 1:  // picture anchors and other objects
    case 8:
        return 0;
    case 7: // table cell end
        c.builder.append("\t", c.style);
        return 0;
    case 11:
        if (c.inTable)
            c.builder.append(" ", c.style);
        else
            c.builder.lineBreak(c.style);
        return 0;
    case 9:
        c.builder.append("\t", c.style);
        return 0;
    case 30:
        c.builder.append("\u2011", c.style);
        return 0;
    default:
        break;
    }
    if (type == 1) {
        appendUtf16(c, character);
    } else {
        const char byte = static_cast<char>(character & 0xFF);
        std::string utf8;
        const char* page = wvLIDToCodePageConverter(lid);
        int codepage = 1252;
        if (page != nullptr && std::strncmp(page, "CP", 2) == 0)
            codepage = std::atoi(page + 2);
        c.decoder.decode(std::string_view(&byte, 1), codepage, utf8);
        c.builder.append(utf8, c.style);
    }
    return 0;
}

int specialCharHandler(wvParseStruct*, U16, CHP*) {
    return 0;
}

int elementHandler(wvParseStruct* ps, wvTag tag, void* props, int) {
    auto& c = *static_cast<DocContext*>(ps->userData);
    switch (tag) {
    case PARABEGIN: {
        const PAP* pap = static_cast<const PAP*>(props);
        if (pap == nullptr)
            break;
        c.inTable = pap->fInTable != 0;
        ParagraphStyle style;
        style.alignment = pap->jc == 1   ? TextAlignment::center
                          : pap->jc == 2 ? TextAlignment::right
                          : pap->jc == 3 ? TextAlignment::justified
                                         : TextAlignment::left;
        ListItem item = listItem(c, *pap);
        int left = pap->dxaLeft, firstLine = pap->dxaLeft1;
        if (left == 0 && firstLine == 0) {
            // Nothing of the paragraph's own: the list level's indents, which libwv may not
            // have read.
            left = item.indents.left.value_or(0);
            firstLine = item.indents.firstLine.value_or(0);
        }
        style.headIndent = std::max(0, left) / 20.0;
        style.firstLineHeadIndent = std::max(0, left + firstLine) / 20.0;
        style.tailIndent = std::max(0, pap->dxaRight) / 20.0;
        style.paragraphSpacingBefore = std::min<U32>(pap->dyaBefore, 31680) / 20.0;
        style.paragraphSpacing = std::min<U32>(pap->dyaAfter, 31680) / 20.0;
        c.pendingMarker = std::move(item.marker);
        if (!c.pendingMarker.empty())
            addListTabStop(style);
        c.builder.setParagraphStyle(style);
        break;
    }
    case PARAEND:
        appendPendingMarker(c);
        if (c.inTable) {
            // Cell ends carry a tab already; a row ends with its own paragraph mark.
            const PAP* pap = static_cast<const PAP*>(props);
            if (pap != nullptr && pap->fTtp)
                c.builder.endParagraph(c.style.attributes());
        } else {
            c.builder.endParagraph(c.style.attributes());
        }
        break;
    case CHARPROPBEGIN: {
        const CHP* chp = static_cast<const CHP*>(props);
        if (chp == nullptr)
            break;
        CharacterStyle s;
        if (const char* name = wvGetFontnameFromCode(&ps->fonts, chp->ftcAscii)) {
            s.family = name;
        }
        s.size = chp->hps > 0 && chp->hps < 3276 ? chp->hps / 2.0 : 0;
        s.bold = chp->fBold;
        s.italic = chp->fItalic;
        s.hidden = chp->fVanish || chp->fRMarkDel;
        s.underline = chp->kul == 0   ? LineStyle::none
                      : chp->kul == 3 ? LineStyle::doubled
                      : chp->kul == 6 ? LineStyle::thick
                                      : LineStyle::single;
        s.strikethrough = chp->fDStrike  ? LineStyle::doubled
                          : chp->fStrike ? LineStyle::single
                                         : LineStyle::none;
        s.color = icoColor(chp->ico);
        c.style = s;
        break;
    }
    default:
        break;
    }
    return 0;
}

// Only a regular file can be one: a pipe or a device is refused without waiting on it.
bool looksLikeCompoundFile(const std::filesystem::path& location) {
    const int file = openRegularFile(location);
    if (file < 0)
        return false;
    char magic[8] = {};
    const ssize_t got = ::pread(file, magic, sizeof magic, 0);
    ::close(file);
    return got == sizeof magic && std::memcmp(magic, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

// The parse itself, in the child process.
AttributedString readDocHere(const std::filesystem::path& location) {
    wvInit();
    wvParseStruct ps;
    std::memset(&ps, 0, sizeof ps);
    std::string path = location.string();
    if (wvInitParser(&ps, path.data()) != 0) {
        throw DocumentError("doc: not readable (unsupported version or encrypted)");
    }
    DocContext context;
    context.ps = &ps;
    ps.userData = &context;
    wvSetCharHandler(&ps, charHandler);
    wvSetSpecialCharHandler(&ps, specialCharHandler);
    wvSetElementHandler(&ps, elementHandler);
    const int result = wvText(&ps);
    wvOLEFree(&ps);
    if (result != 0) {
        throw DocumentError("doc: text could not be read");
    }
    return context.builder.finish();
}

} // namespace

int serveDocRead(const std::filesystem::path& location, int output) {
    // Nothing of libwv's or libgsf's complaints reaches the terminal.
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
    }
    rlimit cpu{childCpuSeconds, childCpuSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages > 0) {
        const rlim_t limit =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
            childExtraMemory;
        rlimit memory{limit, limit};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    int status = 1;
    try {
        const std::string bytes = encodeStyledText(readDocHere(location));
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(output, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        status = written == bytes.size() ? 0 : 1;
    } catch (...) {
        status = 1;
    }
    return status;
}

namespace {

// The reader program installed beside the running one. Starting it with exec gives the parse
// a clean process: a child forked from this threaded process could inherit a lock another
// thread held at the fork (GLib's type system, say) and hang until its deadline.
std::optional<std::filesystem::path> readerProgram() {
    static const std::optional<std::filesystem::path> found =
        []() -> std::optional<std::filesystem::path> {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return std::nullopt;
        const auto folder = self.parent_path();
        for (const auto& candidate :
             {folder / "vrix-doc-reader",
              folder / ".." / "libexec" / "vrix-converter" / "vrix-doc-reader"}) {
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return std::nullopt;
    }();
    return found;
}

// Starts the reader for the file, its answer going to `output`. Returns the child, or -1.
pid_t startReader(const std::filesystem::path& location, int output) {
    if (const auto program = readerProgram()) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output, readerAnswerDescriptor);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string programPath = program->string();
        const std::string file = location.string();
        char* const arguments[] = {const_cast<char*>(programPath.c_str()),
                                   const_cast<char*>(file.c_str()), nullptr};
        pid_t child = -1;
        const int failed =
            ::posix_spawn(&child, programPath.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0 ? child : -1;
    }
    // No reader program beside us (an unusual layout): read in a forked child instead.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(serveDocRead(location, output));
    return child;
}

} // namespace

AttributedString readDoc(const std::filesystem::path& location) {
    if (!looksLikeCompoundFile(location)) {
        throw DocumentError("doc: not a compound document");
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw DocumentError("doc: no pipe");
    }
    const pid_t child = startReader(location, fds[1]);
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        throw DocumentError("doc: cannot start the reader");
    }

    // Collect the child's answer, with a deadline and a size cap.
    std::string bytes;
    bool failed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(childWallSeconds);
    char buffer[64 * 1024];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            failed = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > maxChildOutput) {
            failed = true;
            break;
        }
    }
    ::close(fds[0]);
    if (failed) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw DocumentError("doc: the reader failed");
    }
    auto text = decodeStyledText(bytes);
    if (!text) {
        throw DocumentError("doc: incomplete answer from the reader");
    }
    return std::move(*text);
}

} // namespace vrix
