#pragma once

#include "util/ReferenceFormats.h"

#include <QString>
#include <QStringList>

namespace Lunovex {

// The command line a script gives the program: what to do, and with what.
struct CommandLine
{
    enum class Action {
        Start,  // the windows, as a start from the desktop
        Help,   // --help: the options, on standard output
        Add,    // --add: references or addresses into the running copy's download list
        Import, // --import: PDFs into the library, as its window brings them in
        Search, // --search: the library's hits, without a window
        Export, // --export: the library's references, without a window
    };
    Action action = Action::Start;
    QStringList items; // --add's files and addresses, --import's folder
    QString words;     // --search's words (also with --export)
    ReferenceFormat format = ReferenceFormat::Ris;
    QString output;    // -o: the file --export writes, else standard output
    QString folder;    // --folder: where --add's rows save their files, else asked
    bool json = false; // answers as JSON rather than plain lines
    QString error;     // why the arguments cannot be taken, in words; empty when they can
};

// What the program's exit status tells a script.
enum ExitStatus {
    kExitOk = 0,      // done (also: another copy took the start over)
    kExitNothing = 1, // a search found nothing; or a running copy did not answer
    kExitUsage = 2,   // arguments that cannot be taken
    kExitFile = 3,    // a file or folder named is missing, unreadable or damaged
    kExitLibrary = 4, // the library could not be read, or a file not written
};

// Reads the arguments after the program's name. Qt's own options (-platform, -style, ...) are left
// to Qt: only the program's options and what follows them are read here; arguments of no option
// with none given start the windows as before.
CommandLine ParseCommandLine(const QStringList& arguments);

// The options and exit statuses, as --help prints them.
QString CommandLineHelp();

// Whether an argument of --add is a reference written out (a DOI, "doi:…", a web address) rather
// than a file's name.
bool IsWrittenReference(const QString& argument);

} // namespace Lunovex
