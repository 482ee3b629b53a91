#pragma once

#include <QString>

class QComboBox;

namespace Lunovex {

// The folder histories the save-folder and copy dialogs keep in a file beside the program.

// Fills a combo box from a history file (one entry a line, the locale's encoding): the first 100
// usable lines, trimmed, without empty lines, lines that are not valid text, or repeats (compared
// without regard to case). A missing file leaves the box alone.
void LoadComboFromFile(QComboBox* combo, const QString& path);
// Writes every entry of the box on a line of its own; an empty box writes one empty line.
// False when the file could not be written.
bool SaveComboToFile(const QComboBox* combo, const QString& path);

} // namespace Lunovex
