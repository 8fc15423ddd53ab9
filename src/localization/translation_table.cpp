/*
 * Turns a flat JSON object into a hash from Italian texts to their translations. It loads that
 * hash for a language code through a ResourceLocator. Any failure, whether in finding, opening or
 * parsing the file, yields an empty table.
 */
#include "localization/translation_table.h"

#include "localization/resource_locator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace vrix {

std::optional<TranslationTable> parseTranslationTable(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Syntax errors and top-level arrays or scalars are rejected alike.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    TranslationTable table;
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A single non-string value rejects the whole table instead of being skipped.
        if (!it.value().isString())
            return std::nullopt;
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

TranslationTable loadTranslationTable(const QString& code, const ResourceLocator& resources) {
    // Italian is the source language, so no file is looked up.
    if (code == QLatin1String("it"))
        return {};
    const QString fileName = code + QStringLiteral(".json");
    std::optional<QString> path = resources.find(QStringLiteral("lingue/") + fileName);
    // Falls back to the resources' root when "lingue" has no such file.
    if (!path)
        path = resources.find(fileName);
    if (!path)
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A parse failure gives the same empty table as a missing file, so callers cannot tell the two
    // apart.
    return parseTranslationTable(file.readAll()).value_or(TranslationTable{});
}

} // namespace vrix
