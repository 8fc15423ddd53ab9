/*
 * Defines six destination profiles and three things for each of them. The first is display facts
 * (title, short name, symbol name, detail text) kept in a table indexed by the enum's underlying
 * value. The second is image presets that applyDestination lays over existing settings. The third
 * is a plan per file kind saying whether a file is converted, copied clean or unavailable. The
 * reasons given for unavailable plans are fixed Italian strings shown to the user.
 */
#include "model/destination.h"

namespace vrix {

namespace {

// titleName is empty for the last three profiles because title spells those out in full.
struct DestinationFacts {
    std::string_view titleName; // after "Per " for the three named services
    std::string_view shortName;
    std::string_view symbol;
    std::string_view detail;
};

// The entries must follow Destination's declaration order, because factsOf indexes this array by
// the enum's value. Reordering the enum without reordering this table would pair wrong texts.
constexpr std::array<DestinationFacts, 6> facts{{
    {"WhatsApp", "WhatsApp", "bubble.left.and.text.bubble.right",
     "Foto in JPG nitide ma leggere, documenti in PDF. Senza posizione e dati nascosti."},
    {"Email", "Email", "envelope", "Allegati leggeri: ogni file sotto il peso che scegli."},
    {"Instagram", "Instagram", "camera.aperture",
     "Foto in JPG da 1080 px, la misura di Instagram, senza dati nascosti."},
    {"", "Stampa", "printer", "Tutto in PDF su pagina A4, alla massima qualità."},
    {"", "Portali", "building.columns",
     "PDF sotto il peso richiesto dai portali per domande, concorsi e pratiche. Il testo resta "
     "cercabile."},
    {"", "Pulito", "checkmark.shield",
     "Stesso formato, ma senza posizione GPS, data, modello del telefono e autore."},
}};

const DestinationFacts& factsOf(Destination destination) {
    // at() throws std::out_of_range for a value outside 0–5, such as a cast integer, instead of
    // reading past the array.
    return facts.at(static_cast<std::size_t>(destination));
}

struct ImagePreset {
    OutputFormat format;
    double quality;
    ResizeMode resizeMode;
    int maxSide;
    int pdfDPI;
    long long maxKB;
    bool setsPage; // paper A4, small margins, full-page images
};

// maxKB 0 appears for every preset except email (2048) and portal (1024). setsPage is true only
// for print and portal.
ImagePreset imagePresetOf(Destination destination) {
    switch (destination) {
    case Destination::whatsapp:
        return {OutputFormat::jpeg, 0.82, ResizeMode::longestSide, 1600, 150, 0, false};
    case Destination::email:
        return {OutputFormat::jpeg, 0.80, ResizeMode::longestSide, 2048, 150, 2048, false};
    case Destination::instagram:
        return {OutputFormat::jpeg, 0.90, ResizeMode::longestSide, 1080, 150, 0, false};
    case Destination::print:
        return {OutputFormat::pdf, 0.92, ResizeMode::none, 2048, 300, 0, true};
    case Destination::portal:
        return {OutputFormat::pdf, 0.80, ResizeMode::longestSide, 2480, 150, 1024, true};
    case Destination::clean:
        break;
    }
    // Reached for clean, and for any value outside the enumerators. It keeps full quality (0.92)
    // with no resizing.
    return {OutputFormat::jpeg, 0.92, ResizeMode::none, 2048, 150, 0, false};
}

const char* const instagramNeedsPhotos = "Per Instagram servono foto";
const char* const mediaDoesNotPrint = "Video e audio non si stampano";
const char* const unsupportedType = "Tipo di file non supportato";

} // namespace

// Only the field that matters for the kind is compared. Two convert plans with equal formats are
// equal whatever their reasons, and unavailable plans compare only their reasons.
bool ItemPlan::operator==(const ItemPlan& other) const {
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::convert:
        return format == other.format;
    case Kind::unavailable:
        return reason == other.reason;
    case Kind::clean:
        return true;
    }
    // Reached only for a Kind value outside the three enumerators.
    return true;
}

// The three named services build their titles from the table, so email gives "Per Email". The
// other three have fixed wording.
std::string title(Destination destination) {
    switch (destination) {
    case Destination::print:
        return "Per la stampa";
    case Destination::portal:
        return "Per i portali";
    case Destination::clean:
        return "Condividi pulito";
    default:
        return "Per " + std::string(factsOf(destination).titleName);
    }
}

std::string_view shortName(Destination destination) {
    return factsOf(destination).shortName;
}
std::string_view symbol(Destination destination) {
    return factsOf(destination).symbol;
}
std::string_view detail(Destination destination) {
    return factsOf(destination).detail;
}

// A copy of base is taken, then format and all nine image fields are overwritten. Media, output
// and behavior are left as they were. Document fields change only when setsPage is true. Example:
// portal gives PDF, longestSide 2480, 150 DPI, maxKB 1024, A4 paper, small margins and full-page
// images. Orientation, font and the remaining document fields are kept.
ConversionSettings applyDestination(Destination destination, const ConversionSettings& base) {
    const ImagePreset values = imagePresetOf(destination);
    ConversionSettings settings = base;
    settings.format = values.format;
    settings.image.quality = values.quality;
    settings.image.resizeMode = values.resizeMode;
    settings.image.maxSide = values.maxSide;
    settings.image.pdfDPI = values.pdfDPI;
    settings.image.maxKB = values.maxKB;
    // Reset even though no preset uses percentage resizing, so a percentage left over from base is
    // not carried along.
    settings.image.percentage = 50;
    settings.image.grayscale = false;
    settings.image.metadata = MetadataMode::removeAll;
    settings.image.background = BackgroundColor::white;
    if (values.setsPage) {
        settings.document.paper = Paper::a4;
        settings.document.margins = MarginSize::small;
        settings.document.imagePage = ImagePageMode::fullPage;
    }
    return settings;
}

// The order of these checks matters. Unsupported files are refused first, so even the clean
// destination cannot copy them. Clean then copies every other kind, and toPrint groups print with
// portal.
ItemPlan plan(Destination destination, FileKind kind) {
    using D = Destination;
    if (kind == FileKind::unsupported)
        return ItemPlan::unavailable(unsupportedType);
    if (destination == D::clean)
        return ItemPlan::clean();
    const bool toPrint = destination == D::print || destination == D::portal;
    switch (kind) {
    case FileKind::image:
        // Images go to PDF for print and portal, and to JPEG for every other destination.
        return ItemPlan::convert(toPrint ? OutputFormat::pdf : OutputFormat::jpeg);
    case FileKind::document:
        if (destination == D::instagram)
            return ItemPlan::unavailable(instagramNeedsPhotos);
        return ItemPlan::convert(OutputFormat::pdf);
    case FileKind::pdf:
        // PDFs bound for WhatsApp or print are kept as they are. Instagram turns them into JPEG,
        // and email and portal convert them to PDF again.
        if (destination == D::whatsapp || destination == D::print)
            return ItemPlan::clean();
        if (destination == D::instagram)
            return ItemPlan::convert(OutputFormat::jpeg);
        return ItemPlan::convert(OutputFormat::pdf);
    case FileKind::video:
        // Video and audio are unavailable for print and portal, and are otherwise converted to MP4
        // or M4A.
        if (toPrint)
            return ItemPlan::unavailable(mediaDoesNotPrint);
        return ItemPlan::convert(OutputFormat::mp4);
    case FileKind::audio:
        if (toPrint)
            return ItemPlan::unavailable(mediaDoesNotPrint);
        return ItemPlan::convert(OutputFormat::m4a);
    case FileKind::unsupported:
        break;
    }
    // Reached only for a kind value outside the listed cases, because unsupported files returned
    // earlier.
    return ItemPlan::unavailable(unsupportedType);
}

} // namespace vrix
