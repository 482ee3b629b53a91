#pragma once

#include <QString>

class QWidget;

namespace Lunovex {

// Where the file and folder dialogs start: in the folder the user last chose for the same purpose,
// else in the desktop's documents folder (else its downloads folder, else the home folder); never
// in the working folder the program happened to start in, nor in the program's own folders.

// The folder a dialog for that purpose starts in.
QString DialogStartFolder(const QString& purpose);
// Remembers where a chosen file lies (or a chosen folder, when it is one) for the purpose; a choice
// inside the program's own folders is not remembered.
void RememberDialogFolder(const QString& purpose, const QString& chosen);

// The desktop's documents folder when there is one, else its downloads folder, else the home folder.
QString UsersDocumentsFolder();
// The program's own folders: its data, configuration and cache folders and its executable's.
bool IsProgramsOwnFolder(const QString& path);

// A save dialog for the purpose, starting in its folder with the suggested name: the path chosen,
// empty when cancelled. The chosen folder is remembered.
QString AskSaveFileName(QWidget* owner, const QString& purpose, const QString& caption,
                        const QString& suggestedName, const QString& filter);
// An open dialog for the purpose, the same way.
QString AskOpenFileName(QWidget* owner, const QString& purpose, const QString& caption,
                        const QString& filter);

} // namespace Lunovex
