#pragma once
// Run-time translation of the Italian interface texts.
//
// Every visible text is written in Italian in the program and passes through
// Lingua::translate on its way to the screen (model values, error messages and summary lines
// included; they stay Italian everywhere else). For Italian it returns the text unchanged; for
// English it looks the text up in the shipped table, understands keys with numbered
// placeholders ("{0} file zaduravoti"), splits composed texts at the separators the interface
// uses and at sentence ends, and remembers what it has translated.
//
// The interface helpers translate(), translated(), translatedText() and translatedLabel() are
// the ways texts reach the screen; a test checks that every literal given to them has an entry
// in the English table. Italian messages kept as named constants belong in a
// "namespace message" block, which the same test reads.

#include "localization/translation_table.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace vrix {

class ResourceLocator;

class Lingua {
public:
    // One compiled placeholder key.
    struct Modello {
        QRegularExpression re; // matches a whole text of the key's shape
        std::vector<int> ord;  // the placeholder number of each capture group, in order
        QString out;           // the key's translation, with its placeholder markers
    };

    static constexpr std::size_t memoLimit = 3000;
    static constexpr qsizetype longestPatternText = 499;
    static constexpr qsizetype minimumLiteralPart = 3;
    static constexpr qsizetype shortestSentenceText = 12;
    static constexpr qsizetype placeholderPenalty = 3;

    // A translator for the given language ("it" or "en") and table. The process-wide one is
    // shared(); tests and tools make their own.
    Lingua(QString code, TranslationTable table);
    // A translator for the language with the table found among the resources.
    static Lingua load(const QString& code, const ResourceLocator& resources);

    Lingua(const Lingua&) = delete;
    Lingua& operator=(const Lingua&) = delete;

    // The process-wide translator: the language detected from the "ondari_lingua" preference
    // in the application's default settings store (QSettings(), so the application's
    // organization and name must be set before the first translation) and the user's
    // languages, and the table shipped with the program. Made once, on first use; fixed for
    // the life of the process.
    static const Lingua& shared();

    // The text in the interface language. Callable from any thread.
    static QString translate(const QString& text);
    static QString translate(const char* utf8);
    static QString translate(std::string_view utf8);
    // The text in the interface language with `verbatim` (a file or folder name inside it)
    // left exactly as it is: the text is translated with the name held out as "{0}", so no
    // word of a name is ever translated. Without the name in the text, plain translate().
    static QString translateKeeping(const QString& text, const QString& verbatim);
    // The interface language of the running program, "it" or "en".
    static QString code();

    // This translator's version of translate(). Thread-safe.
    QString translated(const QString& text) const;
    QString translatedKeeping(const QString& text, const QString& verbatim) const;
    const QString& language() const { return code_; }
    const TranslationTable& table() const { return table_; }
    const std::vector<Modello>& patterns() const { return patterns_; }

    // True when the table alone accounts for the text: it has no letter, it is a key, it
    // matches a placeholder key, or every part between separators or every sentence does.
    // The table test uses it to find interface texts that have no translation.
    bool hasEntryFor(const QString& text) const;

    // Entries now remembered (for tests of the memo).
    std::size_t memoSize() const;

private:
    struct PatternMatch {
        const Modello* pattern;
        QStringList captures;
    };

    std::optional<QString> translateCore(const QString& text) const;
    std::optional<QString> translateSentences(const QString& text) const;
    std::optional<PatternMatch> matchPattern(const QString& trimmed) const;
    QString fillPlaceholders(const PatternMatch& match) const;

    QString code_;
    TranslationTable table_;
    std::vector<Modello> patterns_;
    mutable std::mutex lock_; // guards cache_ only
    mutable QHash<QString, QString> cache_;
};

} // namespace vrix
