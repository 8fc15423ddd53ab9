#pragma once
// Sources of every kind for the end-to-end conversion tests, made on the spot.

#include "support/pdf_fixtures.h"

#include <string>
#include <vips/vips8>

namespace vrix::fixtures {

// A small opaque colour PNG.
inline void writePNG(const fs::path& location, int width = 64, int height = 48) {
    vips::VImage image =
        vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3));
    (image + std::vector<double>{200, 40, 40}).cast(VIPS_FORMAT_UCHAR).pngsave(location.c_str());
}

// A PDF with the line "<word> <n>" on each of its pages.
inline void writeTextPDF(const fs::path& location, int pages, const std::string& word = "Pagina") {
    std::vector<FixturePage> content(static_cast<std::size_t>(pages));
    for (int page = 0; page < pages; ++page)
        content[static_cast<std::size_t>(page)].texts = {
            {word + " " + std::to_string(page + 1), 60, 120}};
    writeFile(location, makePdf(content));
}

// A copy of a PDF that asks for a user password.
inline void writeLockedCopy(const fs::path& plain, const fs::path& locked) {
    const std::string command =
        "qpdf --encrypt utente padrone 256 -- " + quoted(plain) + " " + quoted(locked);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("qpdf could not encrypt the fixture");
}

} // namespace vrix::fixtures
