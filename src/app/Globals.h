#pragma once

#include <QString>

namespace Lunovex {

// The state every window reads, one instance per run. The start window loads the first group;
// the download window, the settings dialog and the save-folder dialog load and write the rest.
struct GlobalState
{
    // Start window
    QString SaveFolder;
    double MaxFileSizeMB = 10;
    QString OsBitness;
    QString OsDescription;
    QString EmulationLevelName;
    QString LatestVersion; // a newer release found by the update check, else empty

    // Settings store, loaded by the windows that use them
    int DownloadMethod = 2;
    int ProxyEnabled = 0;
    QString ProxyAddress;
    QString ProxyPort;
    int ExtractSavePathFlag = 1;
    QString DuplicateNamePolicy = QStringLiteral("重命名");
    int SkipFetchedBefore = 1; // an article the library has, its file still there, is not fetched again
    int NotifyDesktop = 1;     // the desktop is told of a run of downloads: its end, its progress
    int ReadArticlePages = 1;  // a PDF that does not say who wrote it, or when: its article's page is asked

    // Save-folder dialog
    bool UseOriginalFileName = false;
    bool SaveFolderDialogCancelled = false;
};

GlobalState& Globals();

// Puts every global back to its value at program start (tests).
void ResetGlobals();

} // namespace Lunovex
