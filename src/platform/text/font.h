#pragma once
// A font as the text system asks for it: a fontconfig family with a size and two traits.
// Fonts are resolved (and substituted) only when text is laid out.

#include <string>

namespace vrix {

struct DocumentOptions;

struct Font {
    std::string family = "sans-serif"; // fontconfig family name or alias
    double size = 12.0;                // points
    bool bold = false;
    bool italic = false;
    bool operator==(const Font&) const = default;

    // The interface font ("sans-serif") at a size.
    static Font system(double size) { return {"sans-serif", size, false, false}; }
    // The regular monospaced font ("monospace") at a size.
    static Font monospaced(double size) { return {"monospace", size, false, false}; }

    Font withSize(double newSize) const {
        Font f = *this;
        f.size = newSize;
        return f;
    }
    Font withTraits(bool addBold, bool addItalic) const {
        Font f = *this;
        f.bold = f.bold || addBold;
        f.italic = f.italic || addItalic;
        return f;
    }
};

// The document text font: the family of the font choice ("sans-serif", "serif", "monospace")
// at the chosen size. Never fails.
Font textFont(const DocumentOptions& options);

} // namespace vrix
