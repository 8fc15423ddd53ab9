#include "model/file_kind.h"

#include <array>
#include <gio/gio.h>
#include <memory>
#include <string_view>

namespace vrix {

namespace {

constexpr std::array<std::string_view, 6> extraImageExtensions{"jfif",  "jpe", "jif",
                                                               "pjpeg", "pjp", "hif"};

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// The last path component as a URL sees it: trailing separators do not end the name.
std::string lastComponent(const std::string& path) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return {};
    std::size_t start = path.find_last_of('/', end);
    start = start == std::string::npos ? 0 : start + 1;
    return path.substr(start, end - start + 1);
}

std::string lowercased(const std::string& text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        GText lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
        return lower ? std::string(lower.get()) : std::string();
    }
    // Not UTF-8 (a raw byte name): lower the ASCII letters and leave the other bytes.
    GText lower(g_ascii_strdown(text.data(), static_cast<gssize>(text.size())));
    return lower ? std::string(lower.get()) : std::string();
}

bool conformsTo(const gchar* type, const char* supertype) {
    return g_content_type_is_a(type, supertype) != FALSE;
}

// Asks shared-mime-info for the type of the extension alone (never the content), and maps it
// onto the kinds. "image/*" style supertypes match the media type of the type or any of its
// ancestors.
FileKind kindFromTypeTable(const std::string& extension) {
    const std::string name = "file." + extension;
    GText type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr));
    if (!type || g_content_type_is_unknown(type.get()))
        return FileKind::unsupported;
    const gchar* t = type.get();
    if (conformsTo(t, "application/pdf"))
        return FileKind::pdf;
    // Vector drawings are not something the image pipeline can rasterise.
    if (conformsTo(t, "image/svg+xml") || conformsTo(t, "image/svg+xml-compressed"))
        return FileKind::unsupported;
    if (conformsTo(t, "image/*"))
        return FileKind::image;
    if (conformsTo(t, "text/plain"))
        return FileKind::document;
    if (conformsTo(t, "video/*"))
        return FileKind::video;
    if (conformsTo(t, "audio/*"))
        return FileKind::audio;
    return FileKind::unsupported;
}

} // namespace

const std::set<std::string>& documentExtensions() {
    static const std::set<std::string> extensions{"rtf", "rtfd", "doc", "docx",
                                                  "odt", "html", "htm", "webarchive"};
    return extensions;
}

const std::set<std::string>& markdownExtensions() {
    static const std::set<std::string> extensions{"md", "markdown", "mdown", "mkd"};
    return extensions;
}

std::string lowercaseExtension(const std::filesystem::path& location) {
    const std::string name = lastComponent(location.string());
    const std::size_t dot = name.find_last_of('.');
    // Like a URL's path extension: a leading dot marks a hidden name, not an extension, and a
    // name ending in a dot has none.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return lowercased(name.substr(dot + 1));
}

FileKind fileKind(const std::filesystem::path& location) {
    const std::string extension = lowercaseExtension(location);
    if (extension.empty())
        return FileKind::unsupported;
    if (documentExtensions().contains(extension) || markdownExtensions().contains(extension))
        return FileKind::document;
    for (std::string_view image : extraImageExtensions)
        if (extension == image)
            return FileKind::image;
    return kindFromTypeTable(extension);
}

std::optional<std::string> unavailableReason(OutputFormat format,
                                             const std::filesystem::path& location,
                                             bool sizeLimitActive, FileKind kind) {
    const FormatCategory target = category(format);
    switch (kind) {
    case FileKind::image:
        if (target == FormatCategory::image || isPDF(format))
            return std::nullopt;
        if (target == FormatCategory::document)
            return "Un'immagine si può zaduravore solo in un altro formato immagine o in PDF";
        return "Un'immagine non si può zaduravore in audio o video";

    case FileKind::document: {
        if (target == FormatCategory::image)
            return "Un documento non si può zaduravore in immagine";
        if (isMedia(format))
            return "Un documento non si può zaduravore in audio o video";
        const std::string extension = lowercaseExtension(location);
        bool already = false;
        switch (format) {
        case OutputFormat::txt:
            already = extension == "txt" || extension == "text";
            break;
        case OutputFormat::rtf:
            already = extension == "rtf";
            break;
        case OutputFormat::docx:
            already = extension == "docx";
            break;
        case OutputFormat::html:
            already = extension == "html" || extension == "htm";
            break;
        default:
            break;
        }
        if (already)
            return "Il file è già in formato " + shortName(format);
        return std::nullopt;
    }

    case FileKind::pdf:
        if (target == FormatCategory::image || format == OutputFormat::pdfMerged ||
            format == OutputFormat::txt)
            return std::nullopt;
        if (format == OutputFormat::pdf) {
            if (sizeLimitActive)
                return std::nullopt;
            return "Il file è già un PDF";
        }
        if (isMedia(format))
            return "Un PDF non si può zaduravore in audio o video";
        return "Da un PDF si possono ottenere immagini, testo (TXT) o un PDF unico";

    case FileKind::video:
        if (isMedia(format))
            return std::nullopt;
        return "Un video si può zaduravore solo in video, GIF animata o audio";

    case FileKind::audio:
        if (target == FormatCategory::audio)
            return std::nullopt;
        return "Un file audio si può zaduravore solo in un altro formato audio";

    case FileKind::unsupported:
        break;
    }
    return "Tipo di file non supportato";
}

} // namespace vrix
