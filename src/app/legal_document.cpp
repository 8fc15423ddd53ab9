/*
 * Finds a legal document's Markdown file through the resource locator and reads it as strict
 * UTF-8. Languages other than Italian try the English variant first. Any failure yields the
 * Italian fallback text with the support address.
 */
#include "app/legal_document.h"

#include "app/product_info.h"
#include "localization/lingua.h"
#include "localization/resource_locator.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>

namespace vrix {

namespace {

// Empty when the file cannot be opened or fully read, or when its bytes are not valid UTF-8, so a
// damaged file is never shown half-decoded.
std::optional<QString> readUtf8(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

} // namespace

QString legalFallbackText() {
    return QStringLiteral("Documento non disponibile. Scrivi a ") +
           QString::fromUtf8(product::supportEmail) + QLatin1Char('.');
}

QString text(LegalDocument document, const QString& languageCode,
             const ResourceLocator& resources) {
    const QString name = QString::fromUtf8(rawValue(document));
    std::optional<QString> path;
    if (languageCode != QLatin1String("it"))
        path = resources.find(name + QStringLiteral("-en.md"));
    // Italian lands here, and so does any other language with no "-en" file. For privacy in "de",
    // "PRIVACY-en.md" is tried first, then "PRIVACY.md".
    if (!path)
        path = resources.find(name + QStringLiteral(".md"));
    if (!path)
        return legalFallbackText();
    return readUtf8(*path).value_or(legalFallbackText());
}

QString text(LegalDocument document) {
    return text(document, Lingua::code(), ResourceLocator::application());
}

} // namespace vrix
