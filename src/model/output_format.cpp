/*
 * Answers every per-format question from one constant table indexed by the enumeration's integer
 * value, plus switches and comparisons for MIME types and groupings. Rows must follow
 * OutputFormat's declaration order. Inserting a case in the enumeration without a row at the same
 * place shifts every later format's facts. factsOf throws std::out_of_range once the enumeration
 * has more cases than the table's 18 rows. Category drives the helpers isMedia, isImageFormat and
 * formatsIn, so a wrong category here changes menus and checks alike.
 */
#include "model/output_format.h"

#include <cctype>

namespace vrix {

namespace {

// One row per format. The title and detail are Italian interface text, the extension has no dot,
// and the category groups formats in menus and in the is-helpers.
struct FormatFacts {
    std::string_view title;
    std::string_view extension;
    std::string_view symbol;
    FormatCategory category;
    std::string_view detail;
};

// Indexed by the enumeration's value, in declaration order.
constexpr std::array<FormatFacts, 18> facts{{
    {"PNG", "png", "photo", FormatCategory::image,
     "Senza perdita di qualità, supporta la trasparenza."},
    {"JPG", "jpg", "photo.fill", FormatCategory::image,
     "Il formato più compatibile per le foto, file leggeri."},
    {"HEIC", "heic", "photo.fill", FormatCategory::image,
     "Qualità alta in file molto piccoli. È il formato di iPhone."},
    {"TIFF", "tiff", "photo", FormatCategory::image, "Senza perdita, adatto a stampa e archivio."},
    {"GIF", "gif", "photo.stack", FormatCategory::image,
     "Massima compatibilità, ma al massimo 256 colori."},
    {"BMP", "bmp", "photo", FormatCategory::image, "Non compresso, per programmi datati."},
    {"PDF", "pdf", "doc.richtext", FormatCategory::document, "Un PDF per ogni file."},
    {"PDF unico (unisci i file)", "pdf", "doc.on.doc", FormatCategory::document,
     "Unisce tutti i file in un solo PDF, nell'ordine dell'elenco (puoi trascinarli per "
     "riordinarli)."},
    {"Testo semplice (TXT)", "txt", "doc.plaintext", FormatCategory::document,
     "Solo testo, senza formattazione."},
    {"Rich Text (RTF)", "rtf", "doc.text", FormatCategory::document,
     "Testo formattato, si apre con TextEdit e Word."},
    {"Word (DOCX)", "docx", "doc.text.fill", FormatCategory::document,
     "Documento modificabile con Word e Pages."},
    {"Pagina web (HTML)", "html", "globe", FormatCategory::document,
     "Pagina web apribile in qualsiasi browser."},
    {"Video MP4", "mp4", "film", FormatCategory::video,
     "Il video più compatibile: si apre ovunque. Puoi ridurre risoluzione e peso, scegliere "
     "H.264 o HEVC."},
    {"Video MOV (QuickTime)", "mov", "film", FormatCategory::video,
     "Il formato QuickTime di Apple, stessa qualità dell'MP4."},
    {"GIF animata (da video)", "gif", "photo.stack", FormatCategory::video,
     "Un breve spezzone del video come GIF animata, senza audio."},
    {"Audio M4A (AAC)", "m4a", "waveform", FormatCategory::audio,
     "Estrae o converte l'audio in AAC, il formato di iPhone e Musica. (MP3 non è "
     "disponibile.)"},
    {"Audio WAV", "wav", "waveform.circle", FormatCategory::audio,
     "Audio non compresso, massima qualità, file grandi."},
    {"Audio AIFF", "aiff", "waveform.circle", FormatCategory::audio,
     "Audio non compresso in formato Apple, come il WAV."},
}};

// at() rather than [] turns an index past the table into an exception instead of a read outside
// it.
const FormatFacts& factsOf(OutputFormat format) {
    return facts.at(static_cast<std::size_t>(format));
}

} // namespace

std::string_view title(OutputFormat format) {
    return factsOf(format).title;
}
std::string_view fileExtension(OutputFormat format) {
    return factsOf(format).extension;
}
std::string_view symbol(OutputFormat format) {
    return factsOf(format).symbol;
}
std::string_view detail(OutputFormat format) {
    return factsOf(format).detail;
}
FormatCategory category(OutputFormat format) {
    return factsOf(format).category;
}

// Only the six image formats have a type. gif maps to image/gif, but animatedGIF falls to default
// and gets nothing, although both write .gif.
std::optional<std::string_view> utType(OutputFormat format) {
    switch (format) {
    case OutputFormat::png:
        return "image/png";
    case OutputFormat::jpeg:
        return "image/jpeg";
    case OutputFormat::heic:
        return "image/heic";
    case OutputFormat::tiff:
        return "image/tiff";
    case OutputFormat::gif:
        return "image/gif";
    case OutputFormat::bmp:
        return "image/bmp";
    default:
        return std::nullopt;
    }
}

bool supportsQuality(OutputFormat format) {
    return format == OutputFormat::jpeg || format == OutputFormat::heic;
}

bool needsOpaqueBackground(OutputFormat format) {
    return format == OutputFormat::jpeg || format == OutputFormat::bmp;
}

bool isPDF(OutputFormat format) {
    return format == OutputFormat::pdf || format == OutputFormat::pdfMerged;
}

// Follows category, so animatedGIF counts as media while gif does not.
bool isMedia(OutputFormat format) {
    const FormatCategory c = category(format);
    return c == FormatCategory::video || c == FormatCategory::audio;
}

bool isImageFormat(OutputFormat format) {
    return category(format) == FormatCategory::image;
}

// Walks allCases in EnumTable order, which matches declaration order. For document it yields pdf,
// pdfMerged, txt, rtf, docx, html.
std::vector<OutputFormat> formatsIn(FormatCategory wanted) {
    std::vector<OutputFormat> result;
    for (OutputFormat format : allCases<OutputFormat>())
        if (category(format) == wanted)
            result.push_back(format);
    return result;
}

// pdfMerged and animatedGIF share their extensions with pdf and gif, so they need their own names
// to stay distinct. Every other format upper-cases its extension, so jpeg gives "JPG".
std::string shortName(OutputFormat format) {
    if (format == OutputFormat::pdfMerged)
        return "PDF unico";
    if (format == OutputFormat::animatedGIF)
        return "GIF animata";
    std::string name(fileExtension(format));
    // The cast through unsigned char keeps toupper defined for bytes above 127.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

} // namespace vrix
