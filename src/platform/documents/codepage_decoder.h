#pragma once
// Decodes bytes in Windows code pages (as RTF and Word files name them) to UTF-8, keeping one
// iconv converter per code page. Bytes a code page does not define become U+FFFD.

#include <map>
#include <string>
#include <string_view>

namespace vrix {

class CodepageDecoder {
public:
    CodepageDecoder() = default;
    ~CodepageDecoder();
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;

    // Appends the decoded bytes to out. Unknown code pages decode as Windows-1252.
    void decode(std::string_view bytes, int codepage, std::string& out);

    // The code page RTF's \fcharsetN stands for; 0 when it names none (use the document's).
    static int codepageOfCharset(int charset);

private:
    void* converter(int codepage);
    std::map<int, void*> converters_;
};

} // namespace vrix
