#pragma once
// Run-time translation of any text with a small table of plain and placeholder keys (the
// placeholder regexes, separator splitting and sentence splitting all recurse), and the table
// reader on the same bytes.

#include "fuzz/fuzz_support.h"
#include "localization/lingua.h"
#include "localization/translation_table.h"

namespace vrix::fuzz {

inline const Lingua& fuzzTranslator() {
    static const Lingua lingua(QStringLiteral("en"), [] {
        TranslationTable table;
        const char* entries[][2] = {
            {"Il file è già in formato {0}", "The file is already in {0} format"},
            {"qualità {0}%", "quality {0}%"},
            {"{0} file · {1}", "{0} files · {1}"},
            {"{0} file zaduravoti", "{0} files converted"},
            {"{1} di {0}: {0}", "{0} of {1}: {1}"},
            {"Esiste già “{0}”", "“{0}” already exists"},
            {"risparmiati {0}", "{0} saved"},
            {"Impossibile leggere il file", "Cannot read the file"},
            {"Annulla", "Cancel"},
            {"Zadurava.", "Convert."},
            {"Cartella", "Folder"},
            {"PDF", "PDF"},
        };
        for (const auto& [key, value] : entries)
            table.insert(QString::fromUtf8(key), QString::fromUtf8(value));
        return table;
    }());
    return lingua;
}

inline void fuzzLingua(std::string_view data) {
    const QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
    (void)parseTranslationTable(bytes);
    const QString text = QString::fromUtf8(bytes);
    const QString first = fuzzTranslator().translated(text);
    // The second answer comes from the memo and must be the same text.
    if (fuzzTranslator().translated(text) != first)
        fuzzFailure("the memo answers differently");
    (void)fuzzTranslator().hasEntryFor(text);
}

} // namespace vrix::fuzz
