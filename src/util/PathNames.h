#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace Lunovex {

// Path and file-name rules on native paths: the separator is QDir::separator() ("/" on Linux) and
// the other slash is tolerated where a rule says so. All are free functions without state.

// The native separator as a character.
QChar PathSeparator();

// "~" and "~/..." as the home folder and what lies in it; any other text as it is.
QString ExpandHomeFolder(const QString& path);

// The folder with the separator at its end (added when missing).
QString WithTrailingSeparator(const QString& folder);

// The local path a text names, as the file tests read it: spaces around trimmed, a file:/// address
// taken as its path.
QString LocalPathOf(const QString& path);

// Whether a file (not a folder) exists. A file:/// address is taken as its local path.
bool IsFilePresent(const QString& path);
// Whether a folder exists.
bool IsFolderPresent(const QString& path);
// Whether two paths name the same place (made absolute, not resolved through links).
bool IsSamePath(const QString& a, const QString& b);

// The extension (no dot, at most six characters) of a path's last segment; the base in *baseName.
QString SplitFileName(const QString& path, QString* baseName);
// The last segment of a path, without its extension when asked.
QString FileNameFromPath(const QString& path, bool withoutExtension);

// The text made usable as one file or folder name: no format controls (WithoutFormatControls), no
// separators, no characters Windows forbids, no control characters (a tab becomes a space) or line
// breaks, no leading or trailing dots, at most 200 bytes in the locale's encoding.
QString SafeFileName(const QString& text);
// The longest prefix whose encoding in the locale's 8-bit code page has at most maxBytes bytes.
// Never cuts inside a character.
QString LimitAnsiBytes(const QString& text, int maxBytes);

// How far the folders along a path were made: the last folder that exists (empty when none does),
// whether it is every segment asked for, and whether a segment unusable after SafeFileName stopped
// the walk (the user is to be told: "文件夹名称有误！不能创建文件夹！").
struct FoldersMade
{
    QString folder;
    bool whole = false;
    bool badName = false;
};
// Creates every missing folder along the path, without a word to anyone: the folder made is returned
// without a trailing separator.
FoldersMade MakeFolderPath(const QString& folderPath);
// Whether a folder made (the one a caller showed the user) is every segment of requested (a folder
// made only part of the way, its parent, is not the folder asked for).
bool IsWholeFolderMade(const QString& made, const QString& requested);
// MakeFolderPath for work that runs from a timer: the folder when every segment could be made, else
// empty. A folder made part of the way is not the one asked for.
QString CreateWholeFolderPath(const QString& folderPath);

// A path in the same folder under which nothing exists yet (no file, folder or link): name[0001].ext,
// name[0002].ext, ...
// The text is read as the file tests read it (spaces around trimmed, file:/// taken as its path), and
// the path returned is that one, numbered when taken. A name alsoTaken says is taken counts as one
// something stands under.
QString UniqueFilePath(const QString& path, const std::function<bool(const QString&)>& alsoTaken = {});

// Whether a text reads as a number (leading and trailing spaces allowed), and the number it reads
// as: "5,000" is 5000, in the C locale or the user's. Whoever asks the one reads the other.
bool IsNumericText(const QString& text);
std::optional<double> ParseNumber(const QString& text);
// A number as the shortest text that reads back as exactly that number, in plain digits unless it
// is very large or very small: 1234567 stays "1234567", 0.1 "0.1".
QString NumberText(double value);
// A network port: digits only, 1 to 65535.
std::optional<quint16> PortNumber(const QString& text);

} // namespace Lunovex
