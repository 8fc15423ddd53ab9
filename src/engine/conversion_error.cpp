/*
 * Builds each ConversionError's shown message once, in its constructor, from its kind and payload.
 * Kinds whose payload is the whole message pass it through unchanged, two kinds wrap it in a fixed
 * sentence, and the rest ignore the payload and use a fixed text.
 */
#include "engine/conversion_error.h"

#include <string_view>

namespace vrix {

namespace {

// Built by appending: GCC 12 misreads chained operator+ on string literals as an overlapping
// copy (-Wrestrict).
std::string framed(std::string_view before, const std::string& payload, std::string_view after) {
    std::string message;
    // Reserving the summed length first means the three appends that follow never reallocate.
    message.reserve(before.size() + payload.size() + after.size());
    message.append(before).append(payload).append(after);
    return message;
}

std::string messageFor(ConversionError::Kind kind, const std::string& payload) {
    using Kind = ConversionError::Kind;
    // The switch names every Kind, so the empty string after it is returned only for a value
    // outside the enumeration.
    switch (kind) {
    case Kind::incompatible:
    case Kind::skipped:
    case Kind::media:
        return payload;
    case Kind::formatUnavailable:
        return framed("Il formato ", payload, " non è disponibile su questo computer");
    case Kind::noAccess:
        return framed("Nessun permesso per salvare in «", payload,
                      "»: consentilo da Impostazioni → Cartelle");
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
        return "Il sistema non sa leggere questo formato audio o video";
    }
    return {};
}

} // namespace

// message_ can be computed from kind_ and payload_ because both are declared, and so initialized,
// before it; moving message_ above them would read payload_ before the argument is moved into it.
ConversionError::ConversionError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), message_(messageFor(kind_, payload_)) {}

} // namespace vrix
