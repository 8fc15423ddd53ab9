#pragma once
// Re-saving PDF files with qpdf: without their document attributes, and with every text
// object made invisible (the text stays for search and selection, nothing is painted).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vrix::pdf {

struct Resaved {
    bool opened = false;              // false: damaged beyond repair, or a password is needed
    std::optional<std::string> bytes; // nothing when the document could not be written
};

// The file re-saved without its document information dictionary and its XMP metadata stream;
// all other objects and stream bytes are kept as they are.
Resaved resaveWithoutAttributes(const std::filesystem::path& file);

// The document in `pdf` with text render mode 3 (invisible) set at the start of every text
// object of every page, and without a document information dictionary. Streams stay
// compressed. Nothing when the bytes do not open or cannot be written.
std::optional<std::string> makeTextInvisible(std::string_view pdf);

} // namespace vrix::pdf
