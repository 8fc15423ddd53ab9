#pragma once
// Finds the Italian interface texts that the sources hand to the translation helpers (and to
// the model and engine calls whose text is shown as it is), so a test can check that the
// English table has an entry for each. Arguments built from several pieces are rebuilt with a
// sample value ("7") in place of each piece that is not a literal, the way the program will
// compose them; a conditional argument yields both branches.

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vrix::test {

struct SourceText {
    std::string origin; // file:line
    QString text;
};

namespace detail {

// The source with comments replaced by spaces (line breaks kept), literals untouched.
inline std::string withoutComments(const std::string& source) {
    std::string out = source;
    std::size_t i = 0;
    while (i < out.size()) {
        if (out[i] == '"' || out[i] == '\'') {
            const char quote = out[i++];
            while (i < out.size() && out[i] != quote) {
                if (out[i] == '\\')
                    ++i;
                ++i;
            }
            ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const std::size_t end = out.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the body of a "..." literal starting after its opening quote; returns the index
// after the closing quote.
inline std::size_t readLiteral(const std::string& s, std::size_t i, std::string& value) {
    while (i < s.size() && s[i] != '"') {
        if (s[i] != '\\') {
            value += s[i++];
            continue;
        }
        const char e = i + 1 < s.size() ? s[i + 1] : '\\';
        i += 2;
        switch (e) {
        case 'n':
            value += '\n';
            break;
        case 't':
            value += '\t';
            break;
        case 'u':
        case 'U': {
            const std::size_t digits = e == 'u' ? 4 : 8;
            appendUtf8(value, static_cast<char32_t>(std::stoul(s.substr(i, digits), nullptr, 16)));
            i += digits;
            break;
        }
        default:
            value += e;
            break;
        }
    }
    return i + 1;
}

// Index after the character literal starting at i.
inline std::size_t skipCharLiteral(const std::string& s, std::size_t i) {
    for (++i; i < s.size() && s[i] != '\''; ++i)
        if (s[i] == '\\')
            ++i;
    return i + 1;
}

// Splits the text at the top-level occurrences of any of the separator characters.
inline std::vector<std::string> splitTopLevel(const std::string& s, const std::string& separators) {
    std::vector<std::string> parts(1);
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            const std::size_t start = i;
            std::string ignored;
            i = readLiteral(s, i + 1, ignored) - 1;
            parts.back() += s.substr(start, i - start + 1);
            continue;
        }
        if (c == '\'') {
            const std::size_t end = skipCharLiteral(s, i);
            parts.back() += s.substr(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        if (c == ')' || c == ']' || c == '}')
            --depth;
        if (depth == 0 && separators.find(c) != std::string::npos) {
            parts.emplace_back();
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

// The concatenated literals of one operand, with "%1".."%9" replaced by the sample; empty
// when the operand holds no literal.
inline std::optional<std::string> operandText(const std::string& operand) {
    std::string value;
    bool found = false;
    for (std::size_t i = 0; i < operand.size(); ++i)
        if (operand[i] == '"') {
            found = true;
            i = readLiteral(operand, i + 1, value) - 1;
        }
    if (!found)
        return std::nullopt;
    static const std::regex argMarker("%[1-9]");
    return std::regex_replace(value, argMarker, "7");
}

// The texts an argument expression can produce.
inline std::vector<std::string> argumentTexts(const std::string& argument) {
    // cond ? a : b gives two texts.
    const std::vector<std::string> branches = splitTopLevel(argument, "?");
    if (branches.size() == 2) {
        const std::vector<std::string> alternatives = splitTopLevel(branches[1], ":");
        std::vector<std::string> result;
        for (const std::string& alternative : alternatives)
            for (std::string& text : argumentTexts(alternative))
                result.push_back(std::move(text));
        return result;
    }
    std::string text;
    bool anyLiteral = false;
    for (const std::string& operand : splitTopLevel(argument, "+%")) {
        if (const auto literal = operandText(operand)) {
            text += *literal;
            anyLiteral = true;
        } else {
            text += "7";
        }
    }
    if (!anyLiteral)
        return {};
    return {text};
}

// The first argument of the call whose "(" is at open; with stopAtComma false, everything up
// to the matching closing bracket.
inline std::string firstArgument(const std::string& s, std::size_t open, bool stopAtComma = true) {
    int depth = 0;
    std::string argument;
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            const std::size_t start = i;
            std::string ignored;
            i = readLiteral(s, i + 1, ignored) - 1;
            argument += s.substr(start, i - start + 1);
            continue;
        }
        if (c == '\'') {
            const std::size_t end = skipCharLiteral(s, i);
            argument += s.substr(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0)
                break;
            --depth;
        }
        if (c == ',' && depth == 0 && stopAtComma)
            break;
        argument += c;
    }
    return argument;
}

} // namespace detail

// Calls whose first argument is an Italian interface text.
inline const std::regex& textCall() {
    static const std::regex pattern(
        R"(\b(translate|translated|translatedText|translatedLabel|ConversionError::media|)"
        R"(ConversionError::incompatible|ConversionError::skipped|ItemPlan::unavailable)\s*\()");
    return pattern;
}

// Italian messages kept as named constants live in a "namespace message" (or "messages")
// block; every constant's text there is an interface text.
inline const std::regex& messageBlock() {
    static const std::regex pattern(R"(\bnamespace\s+messages?\s*\{)");
    return pattern;
}

inline std::vector<SourceText> textsInSource(const std::string& source, const std::string& name) {
    const std::string code = detail::withoutComments(source);
    std::vector<SourceText> result;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), messageBlock());
         it != std::sregex_iterator(); ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position() + it->length() - 1);
        // The block's body is the "first argument" of its brace, up to the matching "}".
        const std::string body = detail::firstArgument(code, open, false);
        std::size_t offset = open + 1;
        for (const std::string& declaration : detail::splitTopLevel(body, ";")) {
            const std::size_t equals = declaration.find('=');
            const std::size_t start =
                offset + std::min(declaration.find_first_not_of(" \t\r\n"), declaration.size());
            const auto line =
                std::count(code.begin(), code.begin() + static_cast<long>(start), '\n') + 1;
            offset += declaration.size() + 1;
            if (equals == std::string::npos)
                continue;
            for (const std::string& text : detail::argumentTexts(declaration.substr(equals + 1)))
                result.push_back({name + ":" + std::to_string(line), QString::fromStdString(text)});
        }
    }
    for (auto it = std::sregex_iterator(code.begin(), code.end(), textCall());
         it != std::sregex_iterator(); ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position() + it->length() - 1);
        const auto line = std::count(code.begin(), code.begin() + it->position(), '\n') + 1;
        for (const std::string& text : detail::argumentTexts(detail::firstArgument(code, open)))
            result.push_back({name + ":" + std::to_string(line), QString::fromStdString(text)});
    }
    return result;
}

// Every string literal of the source outside comments, whatever it is handed to; literals
// that follow each other with only blanks between them ("a" "b") are one text.
inline std::vector<SourceText> literalsInSource(const std::string& source,
                                                const std::string& name) {
    const std::string code = detail::withoutComments(source);
    std::vector<SourceText> result;
    std::size_t i = 0;
    while (i < code.size()) {
        if (code[i] == '\'') {
            i = detail::skipCharLiteral(code, i);
            continue;
        }
        if (code[i] != '"') {
            ++i;
            continue;
        }
        const auto line = std::count(code.begin(), code.begin() + static_cast<long>(i), '\n') + 1;
        std::string value;
        i = detail::readLiteral(code, i + 1, value);
        for (std::size_t next = code.find_first_not_of(" \t\r\n", i);
             next != std::string::npos && code[next] == '"';
             next = code.find_first_not_of(" \t\r\n", i))
            i = detail::readLiteral(code, next + 1, value);
        result.push_back({name + ":" + std::to_string(line), QString::fromStdString(value)});
    }
    return result;
}

namespace detail {

template <typename Scan>
std::vector<SourceText> scanTree(const std::filesystem::path& root, Scan scan) {
    std::vector<SourceText> result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream file(entry.path());
        std::stringstream content;
        content << file.rdbuf();
        const std::string name = entry.path().lexically_relative(root).string();
        for (SourceText& text : scan(content.str(), name))
            result.push_back(std::move(text));
    }
    return result;
}

} // namespace detail

inline std::vector<SourceText> textsInTree(const std::filesystem::path& root) {
    return detail::scanTree(root, textsInSource);
}

inline std::vector<SourceText> literalsInTree(const std::filesystem::path& root) {
    return detail::scanTree(root, literalsInSource);
}

} // namespace vrix::test
