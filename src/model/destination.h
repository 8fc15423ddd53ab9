#pragma once
// Destination profiles ("for WhatsApp", "for print", ...) and the plan they give each file.

#include "model/conversion_settings.h"
#include "model/file_kind.h"

#include <string>

namespace vrix {

enum class Destination { whatsapp, email, instagram, print, portal, clean };

template <> struct EnumTable<Destination> {
    static constexpr std::array<std::pair<Destination, std::string_view>, 6> cases{{
        {Destination::whatsapp, "whatsapp"},
        {Destination::email, "email"},
        {Destination::instagram, "instagram"},
        {Destination::print, "print"},
        {Destination::portal, "portal"},
        {Destination::clean, "clean"},
    }};
};

// What will happen to one file: converted to a format, not handled (with the reason shown to
// the user), or copied clean.
struct ItemPlan {
    enum class Kind { convert, unavailable, clean };

    static ItemPlan convert(OutputFormat format) { return {Kind::convert, format, {}}; }
    static ItemPlan unavailable(std::string reason) {
        return {Kind::unavailable, OutputFormat::pdf, std::move(reason)};
    }
    static ItemPlan clean() { return {Kind::clean, OutputFormat::pdf, {}}; }

    Kind kind;
    OutputFormat format; // meaningful for convert only
    std::string reason;  // meaningful for unavailable only

    bool operator==(const ItemPlan& other) const;
};

std::string title(Destination destination); // "Per WhatsApp", "Per la stampa", ...
std::string_view shortName(Destination destination);
std::string_view symbol(Destination destination);
std::string_view detail(Destination destination);

// The given settings with the fields this destination sets replaced.
ConversionSettings applyDestination(Destination destination, const ConversionSettings& base);

// The plan of every file of a kind under this destination (before the compatibility check).
ItemPlan plan(Destination destination, FileKind kind);

} // namespace vrix
