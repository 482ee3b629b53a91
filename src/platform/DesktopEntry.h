#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace Lunovex {

// What a desktop's application entry (an XDG .desktop file) says of how to start its program.
struct DesktopEntry
{
    QString name;          // Name, unlocalised
    QString icon;          // Icon
    QString exec;          // Exec, with the file format's escapes (\s, \n, \t, \r, \\) undone
    bool terminal = false; // Terminal=true: the program runs in a terminal
};

// Reads the [Desktop Entry] group of a desktop file; nothing when the text has none or no Exec.
std::optional<DesktopEntry> ReadDesktopEntry(const QByteArray& text);

// The command line an entry's Exec asks for to open one file: its arguments split as the
// desktop-entry format quotes them, %f %F %u %U the file (appended when Exec names none), %i the icon,
// %c the name, %k the entry's own path, %% a percent sign; the deprecated codes go. Nothing when
// Exec does not hold together (a quote left open, an unknown field code, no program).
std::optional<QStringList> CommandToOpen(const DesktopEntry& entry, const QString& file,
                                         const QString& entryPath);

// Where a desktop file ID may lie below an applications folder: as it is, and with each of its
// dashes, from the left, standing for a subfolder ("kde-kate.desktop" may be "kde/kate.desktop").
QStringList DesktopEntryPlaces(const QString& id);

// A desktop file ID as a desktop names it: a file name ending in ".desktop", no path, and none
// once its dashes are read as subfolders ("kde4-..-..-x.desktop" would leave the folder).
bool IsDesktopFileId(const QString& id);

} // namespace Lunovex
