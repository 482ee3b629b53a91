#pragma once

#include <QString>

namespace Lunovex {

// The folder the product keeps its own files in (the folder history, the notification sounds):
// the executable's folder when it is writable, else the per-user data folder. No trailing separator.
// A program installed into a "bin" folder shares that folder with every other program and keeps
// nothing there, whoever runs it. The environment variable LUNOVEX_APP_FOLDER names another (a run
// kept apart from the others, as the demo's).
QString ApplicationFolder();
// The rule itself, for a given executable folder.
QString ApplicationFolderFor(const QString& executableFolder, bool writable, const QString& dataFolder);

// Points ApplicationFolder() somewhere else (tests); an empty path restores the rule above.
void SetApplicationFolderOverride(const QString& folder);

} // namespace Lunovex
