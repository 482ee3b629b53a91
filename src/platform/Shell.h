#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Lunovex {

// Why the desktop did not do what it was asked.
struct ShellRefusal
{
    enum class Reason {
        NoOpener,       // the desktop's opener is not installed (detail: its name)
        Refused,        // the opener ended in failure (status: its exit status, detail: its own words)
        NoAnswer,       // the desktop did not answer in time (detail: the program asked)
        NoTextProgram,  // the desktop names no program for plain text
        ProgramMissing, // the program the desktop names is not there, or its entry is not readable (detail:
                        // it)
        NeedsTerminal,  // that program runs in a terminal, and there is no terminal to run it in (detail: it)
        NotStarted,     // a program could not be started (detail: it)
    };
    Reason reason = Reason::Refused;
    int status = 0;
    QString detail;
};

// Told later, from the event loop, and only when the desktop refused.
using ShellRefused = std::function<void(const ShellRefusal&)>;

// The desktop shell: opening addresses, files and folders with the desktop's own programs. A
// request returns at once; the desktop's refusal, where it refuses, comes to refused later. Tests
// install a recording shell so that nothing is launched.
class Shell
{
public:
    virtual ~Shell() = default;

    virtual void openUrl(const QUrl& url, ShellRefused refused) = 0;
    virtual void openFile(const QString& path, ShellRefused refused) = 0;
    virtual void openFolder(const QString& folder, ShellRefused refused) = 0;
    // The file selected in the desktop's file manager where the desktop has one that offers it,
    // else its folder opened.
    virtual void showInFolder(const QString& filePath, ShellRefused refused) = 0;
    // A PDF in the desktop's default program for PDFs, at the page (from 1) where that program takes a
    // page on its command line (Evince, Okular, and the viewers that take their options); else the
    // file as openFile() opens it.
    virtual void openPdfAtPage(const QString& path, int page, ShellRefused refused) = 0;
    // The file in the desktop's default program for plain text, whatever its own type.
    virtual void openAsPlainText(const QString& filePath, ShellRefused refused) = 0;

    static Shell& current();
    // Installs a shell (not owned); nullptr returns to the desktop's.
    static void install(Shell* shell);
};

} // namespace Lunovex
