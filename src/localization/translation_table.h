#pragma once
// The translation table: one flat JSON object from Italian interface texts to their
// translations, shipped as lingue/<code>.json.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace vrix {

class ResourceLocator;

using TranslationTable = QHash<QString, QString>;

// The object's entries; nothing when the data is not one JSON object whose values are all
// strings.
std::optional<TranslationTable> parseTranslationTable(const QByteArray& json);

// The table for a language: empty for Italian (nothing is read) and whenever the file is
// missing, unreadable or undecodable. Looks in "lingue" first, then at the resources' root.
TranslationTable loadTranslationTable(const QString& code, const ResourceLocator& resources);

} // namespace vrix
