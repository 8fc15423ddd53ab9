#include "engine/conversion_error.h"

namespace vrix {

namespace {

std::string messageFor(ConversionError::Kind kind, const std::string& payload) {
    using Kind = ConversionError::Kind;
    switch (kind) {
    case Kind::incompatible:
    case Kind::skipped:
    case Kind::media:
        return payload;
    case Kind::formatUnavailable:
        return "Il formato " + payload + " non è disponibile su questo Mac";
    case Kind::noAccess:
        return "Nessun permesso per salvare in «" + payload +
               "»: consentilo da Impostazioni → Cartelle";
    case Kind::cannotRead:
        return "Impossibile leggere il file";
    case Kind::locked:
        return "Il PDF è protetto da password";
    case Kind::cannotWrite:
        return "Impossibile salvare il file zaduravoto";
    case Kind::noDestination:
        return "Scegli una cartella di destinazione nelle opzioni";
    case Kind::nothingToMerge:
        return "Nessuna pagina da unire";
    case Kind::mediaUnreadable:
        return "macOS non sa leggere questo formato audio o video";
    }
    return {};
}

} // namespace

ConversionError::ConversionError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), message_(messageFor(kind_, payload_)) {}

} // namespace vrix
