#pragma once
// Splits RTF into its tokens: group braces, control words with their numeric parameter,
// control symbols, hex-escaped bytes and runs of plain text. Line ends outside control words
// carry no meaning in RTF and are dropped.

#include <cstdint>
#include <string_view>

namespace vrix {

struct RtfToken {
    enum class Type { end, groupStart, groupEnd, controlWord, controlSymbol, hexByte, text };
    Type type = Type::end;
    std::string_view word; // control word name, control symbol character, or the text run
    bool hasParameter = false;
    std::int32_t parameter = 0; // clamped to the int32 range
    unsigned char byte = 0;     // the value of \'hh
};

class RtfLexer {
public:
    explicit RtfLexer(std::string_view data) : data_(data) {}

    RtfToken next();
    // Skips the binary payload that follows \binN (never past the end of the data).
    void skipBytes(std::uint64_t count);
    bool atEnd() const { return pos_ >= data_.size(); }

private:
    std::string_view data_;
    size_t pos_ = 0;
};

} // namespace vrix
