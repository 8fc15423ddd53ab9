/*
 * Cuts RTF bytes into tokens one call at a time: group braces, text runs, control words with an
 * optional signed parameter, hex byte escapes and control symbols. Raw line ends between tokens
 * are skipped. pos_ only moves forward and never passes the end of the data. Once the data is used
 * up, every call returns an end token. skipBytes lets a caller jump over binary data that the
 * tokens themselves announce.
 */
#include "platform/documents/rtf_lexer.h"

#include <algorithm>
#include <limits>

namespace vrix {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

RtfToken RtfLexer::next() {
    RtfToken token;
    while (pos_ < data_.size()) {
        const char c = data_[pos_];
        // Raw line ends carry no meaning and are skipped.
        if (c == '\r' || c == '\n') {
            ++pos_;
            continue;
        }
        if (c == '{') {
            ++pos_;
            token.type = RtfToken::Type::groupStart;
            return token;
        }
        if (c == '}') {
            ++pos_;
            token.type = RtfToken::Type::groupEnd;
            return token;
        }
        if (c != '\\') {
            const size_t start = pos_;
            // A text run stops at a backslash, a brace or a line end, so a line end inside text
            // splits it into two text tokens.
            while (pos_ < data_.size() && data_[pos_] != '\\' && data_[pos_] != '{' &&
                   data_[pos_] != '}' && data_[pos_] != '\r' && data_[pos_] != '\n') {
                ++pos_;
            }
            token.type = RtfToken::Type::text;
            token.word = data_.substr(start, pos_ - start);
            return token;
        }
        // A backslash.
        ++pos_;
        // A backslash as the last byte ends the data.
        if (pos_ >= data_.size()) {
            break;
        }
        const char d = data_[pos_];
        if (isLetter(d)) {
            const size_t start = pos_;
            // Control words are at most 32 letters; longer runs are split rather than trusted.
            while (pos_ < data_.size() && isLetter(data_[pos_]) && pos_ - start < 32) {
                ++pos_;
            }
            token.type = RtfToken::Type::controlWord;
            token.word = data_.substr(start, pos_ - start);
            bool negative = false;
            // A minus sign counts only when a digit follows it. Otherwise it is read as text.
            if (pos_ + 1 < data_.size() && data_[pos_] == '-' && isDigit(data_[pos_ + 1])) {
                negative = true;
                ++pos_;
            }
            if (pos_ < data_.size() && isDigit(data_[pos_])) {
                std::int64_t value = 0;
                while (pos_ < data_.size() && isDigit(data_[pos_])) {
                    // Holding the running value at 2^40 keeps the multiplication from overflowing
                    // on any number of digits. The result is then held to the int32 range, so
                    // "\fs99999999999" gives 2147483647.
                    value = std::min<std::int64_t>(value * 10 + (data_[pos_] - '0'),
                                                   std::int64_t{1} << 40);
                    ++pos_;
                }
                value = negative ? -value : value;
                value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max());
                token.hasParameter = true;
                token.parameter = static_cast<std::int32_t>(value);
            }
            // Only one space is consumed; any further spaces are read as text.
            if (pos_ < data_.size() && data_[pos_] == ' ') {
                ++pos_; // the delimiting space belongs to the control word
            }
            return token;
        }
        if (d == '\'') {
            ++pos_;
            int high = pos_ < data_.size() ? hexValue(data_[pos_]) : -1;
            int low = pos_ + 1 < data_.size() ? hexValue(data_[pos_ + 1]) : -1;
            // When either hex digit is missing or invalid, the backslash and quote are dropped,
            // and the following bytes are read again as ordinary input. For example, "\'4G" reads
            // as the text "4G".
            if (high < 0 || low < 0) {
                continue; // a broken escape is dropped
            }
            pos_ += 2;
            token.type = RtfToken::Type::hexByte;
            token.byte = static_cast<unsigned char>(high * 16 + low);
            return token;
        }
        if (d == '\r' || d == '\n') {
            // A backslash before a line end is a paragraph mark.
            ++pos_;
            token.type = RtfToken::Type::controlWord;
            token.word = "par";
            return token;
        }
        // Any other character after a backslash, such as "~" or "{", is a one-character control
        // symbol.
        token.type = RtfToken::Type::controlSymbol;
        token.word = data_.substr(pos_, 1);
        ++pos_;
        return token;
    }
    token.type = RtfToken::Type::end;
    return token;
}

void RtfLexer::skipBytes(std::uint64_t count) {
    // The skip is capped at the bytes remaining, so pos_ stops at the end of the data.
    pos_ += static_cast<size_t>(std::min<std::uint64_t>(count, data_.size() - pos_));
}

} // namespace vrix
