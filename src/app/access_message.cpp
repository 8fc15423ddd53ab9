#include "app/access_message.h"

#include "localization/lingua.h"

namespace vrix {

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

} // namespace vrix
