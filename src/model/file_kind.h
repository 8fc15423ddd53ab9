#pragma once
// What kind of file a source is, decided from its name alone, and the compatibility rule
// between a file and a target format.

#include "model/enum_table.h"
#include "model/output_format.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace vrix {

enum class FileKind { image, document, pdf, video, audio, unsupported };

template <> struct EnumTable<FileKind> {
    static constexpr std::array<std::pair<FileKind, std::string_view>, 6> cases{{
        {FileKind::image, "image"},
        {FileKind::document, "document"},
        {FileKind::pdf, "pdf"},
        {FileKind::video, "video"},
        {FileKind::audio, "audio"},
        {FileKind::unsupported, "unsupported"},
    }};
};

// Lower-case extension sets shared with the document reader; built once, read-only after.
const std::set<std::string>& documentExtensions(); // rtf rtfd doc docx odt html htm webarchive
const std::set<std::string>& markdownExtensions(); // md markdown mdown mkd

// A folder the desktop presents as one file: a directory whose extension is a package
// extension ("rtfd", the one folder format the engine reads; "app", an application package,
// whose insides are nobody's documents). Wherever files are
// gathered, such a folder is one file and is never walked into. Touches the file system: only
// the directory test; a path with a trailing separator names the same folder.
bool isPackage(const std::filesystem::path& location);

// The text after the last dot of the last path component, lower-cased (Unicode-aware);
// empty when there is none.
std::string lowercaseExtension(const std::filesystem::path& location);

// Detects the kind from the extension and the shared-mime-info type table. Reads no content.
// Beyond the type table: a few audio and movie extensions it lacks (caf, wave, bwf,
// eac3, m2v) are media, and where the table gives an extension several types (ts: a Qt
// translation and an MPEG transport stream), a video type wins, then an audio type.
FileKind fileKind(const std::filesystem::path& location);

// The compatibility rule: nothing when the conversion may run, otherwise the Italian reason.
// sizeLimitActive is true when ImageOptions::maxKB of the settings in force is at least 1.
std::optional<std::string> unavailableReason(OutputFormat format,
                                             const std::filesystem::path& location,
                                             bool sizeLimitActive, FileKind kind);

} // namespace vrix
