#include "model/file_kind.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <gio/gio.h>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace vrix {

namespace {

constexpr std::array<std::string_view, 6> extraImageExtensions{"jfif",  "jpe", "jif",
                                                               "pjpeg", "pjp", "hif"};

// Audio and movie extensions shared-mime-info 2.2 does not list although they are well known
// as such (Core Audio Format, WAVE's other two extensions, Enhanced AC-3, MPEG-2 video).
// FFmpeg reads all of them.
constexpr std::array<std::pair<std::string_view, FileKind>, 5> extraMediaExtensions{{
    {"caf", FileKind::audio},
    {"wave", FileKind::audio},
    {"bwf", FileKind::audio},
    {"eac3", FileKind::audio},
    {"m2v", FileKind::video},
}};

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

std::string asciiLowercased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// For each extension, the types shared-mime-info's "*.ext" globs give it, with their weights.
using GlobTable = std::map<std::string, std::vector<std::pair<int, std::string>>>;

// Reads one globs2 file ("weight:type:glob[:flags]" lines) into the table: only simple
// "*.ext" globs, lower-cased unless flagged case-sensitive ("cs"). A "__NOGLOBS__" line drops
// the globs that folders of lower priority gave the type.
void readGlobs2(const std::filesystem::path& path, GlobTable& table) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t afterWeight = line.find(':');
        const std::size_t afterType =
            afterWeight == std::string::npos ? std::string::npos : line.find(':', afterWeight + 1);
        if (afterType == std::string::npos)
            continue;
        const std::size_t afterGlob = line.find(':', afterType + 1);
        const std::string type = line.substr(afterWeight + 1, afterType - afterWeight - 1);
        const std::string glob =
            line.substr(afterType + 1, afterGlob == std::string::npos ? std::string::npos
                                                                      : afterGlob - afterType - 1);
        const std::string flags =
            afterGlob == std::string::npos ? std::string() : line.substr(afterGlob + 1);
        if (glob == "__NOGLOBS__") {
            for (auto& [extension, types] : table)
                std::erase_if(types, [&](const auto& entry) { return entry.second == type; });
            continue;
        }
        if (!glob.starts_with("*.") || glob.size() == 2 ||
            glob.find_first_of("*?[", 2) != std::string::npos)
            continue;
        const int weight = std::atoi(line.substr(0, afterWeight).c_str());
        const bool caseSensitive =
            (flags + ",").find("cs,") == 0 || (flags + ",").find(",cs,") != std::string::npos;
        std::string extension = glob.substr(2);
        if (!caseSensitive)
            extension = asciiLowercased(std::move(extension));
        auto& types = table[extension];
        const std::pair<int, std::string> entry{weight, type};
        if (std::find(types.begin(), types.end(), entry) == types.end())
            types.push_back(entry);
    }
}

// The glob table of the same folders GIO reads (the user's data folder above the system
// ones), read once.
const GlobTable& globTable() {
    static const GlobTable table = [] {
        // Highest priority first as GLib lists them, then read lowest first.
        std::vector<std::filesystem::path> folders{g_get_user_data_dir()};
        for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir)
            folders.emplace_back(*dir);
        std::reverse(folders.begin(), folders.end());
        GlobTable read;
        for (const auto& folder : folders)
            readGlobs2(folder / "mime" / "globs2", read);
        return read;
    }();
    return table;
}

// The types of the extension at its highest glob weight, in the table's order.
std::vector<std::string> topGlobTypes(const std::string& extension) {
    const GlobTable& table = globTable();
    const auto found = table.find(extension);
    if (found == table.end() || found->second.empty())
        return {};
    int top = found->second.front().first;
    for (const auto& [weight, type] : found->second)
        top = std::max(top, weight);
    std::vector<std::string> types;
    for (const auto& [weight, type] : found->second)
        if (weight == top)
            types.push_back(type);
    return types;
}

// Maps one type onto the kinds. "image/*" style supertypes match the media type of the type
// or any of its ancestors. A type's own video or audio media type comes before what it
// descends from: shared-mime-info makes video/x-mjpeg a kind of image/jpeg, and audio/x-m4r
// and audio/webm kinds of video.
FileKind kindOfType(const gchar* t) {
    if (conformsTo(t, "application/pdf"))
        return FileKind::pdf;
    // Vector drawings are not something the image pipeline can rasterise.
    if (conformsTo(t, "image/svg+xml") || conformsTo(t, "image/svg+xml-compressed"))
        return FileKind::unsupported;
    const std::string_view type(t);
    const bool ownVideo = type.starts_with("video/");
    const bool ownAudio = type.starts_with("audio/");
    if (conformsTo(t, "image/*") && !ownVideo && !ownAudio)
        return FileKind::image;
    if (conformsTo(t, "text/plain"))
        return FileKind::document;
    if (conformsTo(t, "video/*") && !ownAudio)
        return FileKind::video;
    if (conformsTo(t, "audio/*"))
        return FileKind::audio;
    return FileKind::unsupported;
}

// Asks shared-mime-info for the type of the extension alone (never the content). Where
// several types share the extension at the top weight, GIO picks one and calls the guess
// uncertain; then a video type among them wins, else an audio type: a ".ts" file a user adds
// is an MPEG transport stream far more often than the Qt translation file shared-mime-info
// also lists for it (and GIO picks).
FileKind kindFromTypeTable(const std::string& extension) {
    const std::string name = "file." + extension;
    gboolean uncertain = FALSE;
    GText type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    const FileKind guessed = type && !g_content_type_is_unknown(type.get()) ? kindOfType(type.get())
                                                                            : FileKind::unsupported;
    if (!uncertain || guessed == FileKind::video || guessed == FileKind::audio)
        return guessed;
    bool audio = false;
    for (const std::string& candidate : topGlobTypes(extension)) {
        const FileKind kind = kindOfType(candidate.c_str());
        if (kind == FileKind::video)
            return FileKind::video;
        audio = audio || kind == FileKind::audio;
    }
    return audio ? FileKind::audio : guessed;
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

bool isPackage(const std::filesystem::path& location) {
    static constexpr std::array<std::string_view, 2> packageExtensions{"rtfd", "app"};
    const std::string extension = lowercaseExtension(location);
    if (std::find(packageExtensions.begin(), packageExtensions.end(), extension) ==
        packageExtensions.end())
        return false;
    std::error_code error;
    return std::filesystem::is_directory(location, error);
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
    for (const auto& [media, kind] : extraMediaExtensions)
        if (extension == media)
            return kind;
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
