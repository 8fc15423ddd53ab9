#pragma once
// The explanation the folder-access panel shows for a folder.
#include <QString>

namespace vrix {

class Lingua;

// "Per salvare i file zaduravoti in «name», …" in the translator's language, with the folder's
// name exactly as it is: it is put in after translation, so no word of it is ever translated.
QString folderAccessMessage(const QString& folderName, const Lingua& lingua);

} // namespace vrix
