#pragma once
// The two legal texts the application shows (the licence agreement and the privacy notice)
// and the loading of their Markdown source in the interface language.

#include "model/enum_table.h"

#include <QString>

namespace vrix {

class ResourceLocator;

enum class LegalDocument { eula, privacy };

template <> struct EnumTable<LegalDocument> {
    static constexpr std::array<std::pair<LegalDocument, std::string_view>, 2> cases{{
        {LegalDocument::eula, "EULA"},
        {LegalDocument::privacy, "PRIVACY"},
    }};
};

// The document's Markdown source in the interface language (Lingua::code()), from the
// program's resources; never fails. The bundled files are searched on every call.
QString text(LegalDocument document);

// The same for a given language and resource folders. A language other than Italian uses
// "<RAW>-en.md" when it exists, else "<RAW>.md"; Italian uses "<RAW>.md" only. A missing file,
// or one that is not valid UTF-8, gives the fallback text (an English file that cannot be read
// does not fall back to the Italian one).
QString text(LegalDocument document, const QString& languageCode, const ResourceLocator& resources);

// "Documento non disponibile. Scrivi a <support address>." Italian in every language.
QString legalFallbackText();

} // namespace vrix
