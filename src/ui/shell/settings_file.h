#pragma once
// The file the program's settings live in: <folder>/<organization>/<application>.conf, read and
// written by every default settings store of the process (QSettings()), which also reads the
// organization's <folder>/<organization>.conf. Only a regular file, or a link to one, is ever
// read or replaced there. Anything else at those names is left as it is: reading a named pipe
// waits for a writer that never comes (the window would never open), and a save would put a
// file of ours in the place of a device or a folder of the user's. The settings of such a run
// are kept in memory only.

#include <QString>

namespace vrix {

// The desktop's folder for users' settings ($XDG_CONFIG_HOME, else ~/.config): the one Qt's
// settings use unless told otherwise.
QString standardSettingsFolder();

// The program's settings file in the folder, by the application's organization and name.
QString settingsFilePath(const QString& folder);

// Points the default settings store of the process at the folder; called once the
// application's names are set and before anything reads the settings. Returns false when
// something other than a regular file stands at either file's name: then nothing there
// is read or written, the store starts from the defaults, and what is set lasts while some
// store object is alive (the program keeps one for its whole run).
bool useSettingsFolder(const QString& folder);

} // namespace vrix
