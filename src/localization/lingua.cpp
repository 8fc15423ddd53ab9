/*
 * Implements Lingua, which turns Italian interface texts into the table's language. The
 * constructor compiles every key holding "{0}" into an anchored regular expression and orders them
 * by score. translated() answers from the memo under lock_, else translateCore tries in turn the
 * trimmed text as a key, the untrimmed text as a key, a placeholder pattern, a split at separators
 * and a split at sentences, putting the surrounding whitespace back. Captures, parts and sentences
 * return through translated(), so the recursion also fills the memo. hasEntryFor walks the same
 * steps without translating, and shared() builds one process-wide instance on first use.
 */
#include "localization/lingua.h"

#include "localization/language.h"
#include "localization/resource_locator.h"
#include "localization/text_units.h"

#include <QSettings>
#include <algorithm>

namespace vrix {

namespace {

const QString italian = QStringLiteral("it");

// The separators composed interface texts use, in the order they are tried.
const QString separators[] = {
    QStringLiteral("\n"),
    QStringLiteral(" \u00B7 "),
    QStringLiteral("  \u2192  "),
};

// Only keys holding "{0}" become patterns. The literal text between placeholders is escaped, each
// placeholder becomes a lazy group (.+?), and its number goes into ord in order of appearance.
std::vector<Lingua::Modello> compilePatterns(const TranslationTable& table) {
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)\\}"));
    struct Scored {
        Lingua::Modello modello;
        qsizetype score;
    };
    // The table's own order is arbitrary; sorted keys make equal scores reproducible.
    QStringList keys = table.keys();
    keys.sort();
    std::vector<Scored> scored;
    for (const QString& key : keys) {
        if (!key.contains(QLatin1String("{0}")))
            continue;
        QString pattern = QStringLiteral("^");
        std::vector<int> ord;
        qsizetype rest = 0;
        QRegularExpressionMatchIterator it = placeholder.globalMatch(key);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            pattern += QRegularExpression::escape(key.mid(rest, match.capturedStart() - rest));
            pattern += QStringLiteral("(.+?)");
            bool ok = false;
            const int number = match.captured(1).toInt(&ok);
            // A number too large for int fails the conversion and is recorded as 0.
            ord.push_back(ok ? number : 0);
            rest = match.capturedEnd();
        }
        pattern += QRegularExpression::escape(key.mid(rest)) + QStringLiteral("$");
        // A dot must match newlines inside a capture; matchPattern still refuses captures holding
        // any separator, the newline included.
        QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
        if (!re.isValid())
            continue;
        re.optimize();
        // Longer keys with fewer placeholders are tried first: "{0} file salvati" has 16 graphemes
        // and one placeholder, scoring 16 - 3 = 13.
        const qsizetype score =
            graphemeCount(key) - Lingua::placeholderPenalty * static_cast<qsizetype>(ord.size());
        scored.push_back({{std::move(re), std::move(ord), table.value(key)}, score});
    }
    // Stable, so keys of equal score keep their alphabetical order.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<Lingua::Modello> patterns;
    patterns.reserve(scored.size());
    for (Scored& entry : scored)
        patterns.push_back(std::move(entry.modello));
    return patterns;
}

// Chunks that each end after ".", "!" or "?" followed by a space or the end of the text; the
// space starts the next chunk.
QStringList splitSentences(const QString& text) {
    const QList<QStringView> characters = graphemes(text);
    QStringList chunks;
    QString current;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QStringView character = characters[i];
        current += character;
        const bool ending = character == u"." || character == u"!" || character == u"?";
        // A mark ends a sentence only before a space or the end: "file.pdf" stays whole, while
        // "Fatto. Ora esci" becomes "Fatto." and " Ora esci".
        if (ending && (i + 1 == characters.size() || characters[i + 1] == u" ")) {
            chunks.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}

struct Trimmed {
    QString text;
    qsizetype lead = 0;
    qsizetype trail = 0;
};

Trimmed trimmed(const QString& s) {
    const qsizetype lead = leadingWhitespace(s);
    // An all-whitespace text keeps its whitespace as lead, so lead plus trail never exceeds the
    // size.
    if (lead == s.size())
        return {{}, lead, 0};
    const qsizetype trail = trailingWhitespace(s);
    return {s.mid(lead, s.size() - lead - trail), lead, trail};
}

} // namespace

Lingua::Lingua(QString code, TranslationTable table)
    : code_(std::move(code)), table_(std::move(table)), patterns_(compilePatterns(table_)) {}

Lingua Lingua::load(const QString& code, const ResourceLocator& resources) {
    return Lingua(code, loadTranslationTable(code, resources));
}

const Lingua& Lingua::shared() {
    // A function-local static, so it is built once even when several threads translate first at
    // the same moment.
    static const Lingua instance = [] {
        const QSettings settings;
        return load(detectLanguage(systemLanguageSources(settings)),
                    ResourceLocator::application());
    }();
    return instance;
}

QString Lingua::translate(const QString& text) {
    return shared().translated(text);
}

QString Lingua::translate(const char* utf8) {
    return shared().translated(QString::fromUtf8(utf8));
}

QString Lingua::translate(std::string_view utf8) {
    return shared().translated(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QString Lingua::code() {
    return shared().language();
}

QString Lingua::translateKeeping(const QString& text, const QString& verbatim) {
    return shared().translatedKeeping(text, verbatim);
}

QString Lingua::translatedKeeping(const QString& text, const QString& verbatim) const {
    // A text already holding "{0}" is not held out, since the marker would then be ambiguous.
    if (verbatim.isEmpty() || !text.contains(verbatim) || text.contains(QStringLiteral("{0}")))
        return translated(text);
    // The name may also occur as an ordinary word of the text ("Per" in "Per salvare in
    // «Per»"): hold out the occurrence whose text the table knows, else the last one.
    auto heldAt = [&](qsizetype at) {
        QString held = text;
        return held.replace(at, verbatim.size(), QStringLiteral("{0}"));
    };
    // The last occurrence is the fallback; the loop prefers the first occurrence whose held-out
    // text the table accounts for.
    qsizetype chosen = text.lastIndexOf(verbatim);
    for (qsizetype at = text.indexOf(verbatim); at >= 0; at = text.indexOf(verbatim, at + 1)) {
        if (hasEntryFor(heldAt(at))) {
            chosen = at;
            break;
        }
    }
    QString result = translated(heldAt(chosen));
    const qsizetype marker = result.indexOf(QStringLiteral("{0}"));
    if (marker < 0)
        return translated(text); // the translation lost the marker: never drop the name
    // Only the first marker is replaced; 3 is the length of "{0}".
    return result.replace(marker, 3, verbatim);
}

QString Lingua::translated(const QString& text) const {
    // These cases return the text unchanged without touching the memo.
    if (code_ == italian || hasAtMostOneGrapheme(text) || table_.isEmpty())
        return text;
    {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto found = cache_.constFind(text);
        if (found != cache_.constEnd())
            return *found;
    }
    // Outside the lock: captures, parts and sentences come back through translated().
    QString result = translateCore(text).value_or(text);
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // The memo is emptied whole rather than trimmed, so it holds at most memoLimit + 1
        // entries.
        if (static_cast<std::size_t>(cache_.size()) > memoLimit)
            cache_.clear();
        cache_.insert(text, result);
    }
    return result;
}

std::size_t Lingua::memoSize() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return static_cast<std::size_t>(cache_.size());
}

std::optional<Lingua::PatternMatch> Lingua::matchPattern(const QString& t) const {
    const qsizetype length = graphemeCount(t);
    // Texts longer than longestPatternText graphemes skip every pattern.
    if (length > longestPatternText)
        return std::nullopt;
    // Patterns are tried in score order; the first that passes both checks wins.
    for (const Modello& modello : patterns_) {
        const QRegularExpressionMatch match = modello.re.match(t);
        if (!match.hasMatch())
            continue;
        PatternMatch result{&modello, {}};
        qsizetype captured = 0;
        bool spansParts = false;
        for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
            result.captures.append(match.captured(group));
            captured += graphemeCount(result.captures.last());
            // A placeholder never stands for several parts of a composed text: "PDF · A4 ·
            // numeri di pagina" is three texts, not "{0} di {1}".
            for (const QString& separator : separators)
                spansParts = spansParts || result.captures.last().contains(separator);
        }
        // The literal part must be long enough: "ab: cd" against "{0}: {1}" leaves 2 graphemes,
        // under 3, so the next pattern is tried.
        if (!spansParts && length - captured >= minimumLiteralPart)
            return result;
    }
    return std::nullopt;
}

QString Lingua::fillPlaceholders(const PatternMatch& match) const {
    // Number (as written in decimal) → translated capture; a later capture of the same number
    // wins.
    QHash<QString, QString> values;
    const std::vector<int>& ord = match.pattern->ord;
    // Bounded by both lists, so an unequal count of captures and numbers cannot read past either.
    for (qsizetype i = 0; i < match.captures.size() && i < static_cast<qsizetype>(ord.size()); ++i)
        values.insert(QString::number(ord[static_cast<std::size_t>(i)]),
                      translated(match.captures[i]));

    // One pass over the value, so a capture that itself holds "{1}" is never replaced again.
    const QString& out = match.pattern->out;
    QString result;
    result.reserve(out.size());
    qsizetype i = 0;
    while (i < out.size()) {
        if (out[i] == u'{') {
            qsizetype end = i + 1;
            while (end < out.size() && out[end] >= u'0' && out[end] <= u'9')
                ++end;
            // Only "{digits}" with a matching capture is replaced; "{x}", or a number no capture
            // has, is copied as it stands.
            if (end > i + 1 && end < out.size() && out[end] == u'}') {
                const auto value = values.constFind(out.mid(i + 1, end - i - 1));
                if (value != values.constEnd()) {
                    result += *value;
                    i = end + 1;
                    continue;
                }
            }
        }
        result += out[i];
        ++i;
    }
    return result;
}

std::optional<QString> Lingua::translateCore(const QString& s) const {
    const Trimmed trim = trimmed(s);
    const QString& t = trim.text;
    // Texts without a letter are left alone, and translated() memoises them unchanged.
    if (t.isEmpty() || !containsLetter(t))
        return std::nullopt;
    const auto wrap = [&](const QString& translation) {
        return s.left(trim.lead) + translation + s.right(trim.trail);
    };

    if (const auto found = table_.constFind(t); found != table_.constEnd())
        return wrap(*found);
    // The untrimmed lookup serves keys that carry their own surrounding whitespace.
    if (const auto found = table_.constFind(s); found != table_.constEnd())
        return wrap(*found);

    if (const auto match = matchPattern(t))
        return wrap(fillPlaceholders(*match));

    // Separators are tried in array order; when no part of one changes, the next separator is
    // tried.
    for (const QString& separator : separators) {
        if (!t.contains(separator))
            continue;
        // Parts are not trimmed here; translated() trims each of them in its own translateCore.
        QStringList parts = t.split(separator);
        bool changed = false;
        for (QString& part : parts) {
            QString translation = translated(part);
            if (translation != part) {
                part = std::move(translation);
                changed = true;
            }
        }
        if (changed)
            return wrap(parts.join(separator));
    }

    if (const auto sentences = translateSentences(t))
        return wrap(*sentences);
    return std::nullopt;
}

std::optional<QString> Lingua::translateSentences(const QString& t) const {
    if (graphemeCount(t) < shortestSentenceText)
        return std::nullopt;
    const QStringList chunks = splitSentences(t);
    // A single chunk is the text itself, and translating it would call this same path again
    // without end.
    if (chunks.size() < 2)
        return std::nullopt;
    QString result;
    bool changed = false;
    for (const QString& chunk : chunks) {
        const QString translation = translated(chunk);
        changed = changed || translation != chunk;
        result += translation;
    }
    return changed ? std::optional<QString>(result) : std::nullopt;
}

bool Lingua::hasEntryFor(const QString& s) const {
    // A single grapheme counts as covered, matching translated(), which returns it unchanged.
    if (hasAtMostOneGrapheme(s))
        return true;
    const QString t = trimmed(s).text;
    if (t.isEmpty() || !containsLetter(t))
        return true;
    if (table_.contains(t) || table_.contains(s) || matchPattern(t))
        return true;
    // Only the first separator present in the text decides, and every part must be covered.
    for (const QString& separator : separators)
        if (t.contains(separator)) {
            const QStringList parts = t.split(separator);
            return std::all_of(parts.begin(), parts.end(),
                               [this](const QString& part) { return hasEntryFor(part); });
        }
    // The same thresholds as translateSentences, so this agrees with what translation would split.
    if (graphemeCount(t) >= shortestSentenceText) {
        const QStringList chunks = splitSentences(t);
        if (chunks.size() >= 2)
            return std::all_of(chunks.begin(), chunks.end(),
                               [this](const QString& chunk) { return hasEntryFor(chunk); });
    }
    return false;
}

} // namespace vrix
