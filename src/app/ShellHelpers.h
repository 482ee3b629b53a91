#pragma once

#include "platform/Shell.h"

#include <QString>

class QWidget;

namespace Lunovex {

// Opens an address with the desktop's handler. newWindow asks for a new browser window; the desktop
// decides where the page opens. A refusal is said in a message naming the address and why.
void OpenUrl(const QString& address, bool newWindow = false);

// Opens a file with its type's program; a missing file is reported with "文件不存在！", a refusal
// of the desktop with "打开失败！", the file and why.
void OpenFileWithShell(const QString& path, QWidget* owner);
// A PDF at a page (from 1) where the desktop's PDF viewer takes one; else as OpenFileWithShell.
void OpenPdfAtPage(const QString& path, int page, QWidget* owner);

// "打开所在文件夹": the folder with the file selected where the desktop's file manager offers it,
// else the folder; the folder alone when the file has gone from it; "文件夹不存在！" when the folder
// has gone, "打开失败！", the folder and why when the desktop refuses it.
void ShowFileInItsFolder(QWidget* owner, const QString& folder, const QString& path);

// "用记事本打开文件": the file in the desktop's program for plain text (a terminal program in a
// terminal, never without one); a refusal is said as above.
void OpenAsPlainText(const QString& path, QWidget* owner);

// The message for a refusal of the desktop: "打开失败！", what was to be opened, why.
QString RefusalMessage(const QString& target, const ShellRefusal& refusal);

// Opens a suggestion mail to the maker in the desktop's mail program.
void SendSuggestionMail(QWidget* owner);

// Lets the user pick a folder, starting at the parent of startFolder; the chosen folder, or the
// start folder when cancelled, always ending in the separator.
QString BrowseForFolder(QWidget* owner, const QString& startFolder, const QString& prompt, bool showFiles);

// A folder the user typed, made (MakeFolderPath): the folder made, without a trailing separator, or
// empty text when no folder exists in the end. A segment unusable as a name stops the walk, and
// owner's user is told "文件夹名称有误！不能创建文件夹！".
QString CreateFolderPath(const QString& folderPath, QWidget* owner = nullptr);

} // namespace Lunovex
