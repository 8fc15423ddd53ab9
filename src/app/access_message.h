#pragma once
// The texts about folders the program may not write into: the explanation the folder-access
// panel shows, and the message of a job that could not write.
#include <QString>

namespace vrix {

class ConversionError;
class Lingua;

// "Per salvare i file zaduravoti in «name», …" in the translator's language, with the folder's
// name exactly as it is: it is put in after translation, so no word of it is ever translated.
QString folderAccessMessage(const QString& folderName, const Lingua& lingua);

// The Italian message a failed job shows. The engine's no-access text sends the user to the
// granted folders, which only a sandbox has; outside one, the folder's own permissions are
// what helps, and the message says so. Every other error keeps the engine's text.
QString jobErrorMessage(const ConversionError& error, bool sandboxed);

} // namespace vrix
