#include "app/access_message.h"

#include "engine/conversion_error.h"
#include "localization/lingua.h"

namespace vrix {

namespace message {
inline constexpr const char* noAccessOutsideSandbox =
    "Nessun permesso per salvare in «{0}»: controlla i permessi della cartella";
} // namespace message

QString folderAccessMessage(const QString& folderName, const Lingua& lingua) {
    const QString marker = QStringLiteral("{0}");
    QString text = lingua.translated("Per salvare i file zaduravoti in «{0}», consenti "
                                     "l'accesso a questa cartella. Verrà ricordato.");
    const qsizetype at = text.indexOf(marker);
    if (at < 0) // a translation without the marker: compose first, the name still held out
        return lingua.translatedKeeping(QStringLiteral("Per salvare i file zaduravoti in «") +
                                            folderName +
                                            QStringLiteral("», consenti l'accesso a questa "
                                                           "cartella. Verrà ricordato."),
                                        folderName);
    return text.replace(at, marker.size(), folderName);
}

QString jobErrorMessage(const ConversionError& error, bool sandboxed) {
    if (error.kind() != ConversionError::Kind::noAccess || sandboxed)
        return QString::fromStdString(error.errorDescription());
    // Stays Italian like the engine's messages; the list translates it with the name held out.
    QString text = QString::fromUtf8(message::noAccessOutsideSandbox);
    const QString marker = QStringLiteral("{0}");
    return text.replace(text.indexOf(marker), marker.size(),
                        QString::fromStdString(error.payload()));
}

} // namespace vrix
