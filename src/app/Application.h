#pragma once

class QApplication;

namespace Lunovex {

// The application's names, which say where its settings, lists and library are; nothing is read.
void NameApplication();
// Names, icon, quitting rule and translations of the application; the app and the tests both call it.
void InitApplication(QApplication& app);

// Tells the user why the program does not start: another copy holds it and does not answer.
void SayRunningCopyDoesNotAnswer();

// Deletes the windows the run leaves, open or hidden, once the event loop has ended and before the
// application object goes: every embedded browser's page then goes before the browser profile, which
// goes with the application object (a page that outlives its profile is trouble for the engine).
// Then waits (a while at most) for the kept lists' last writes.
void EndApplication();

// The process's last step, after EndApplication and as main returns result. A session bus still being
// reached (one that takes the connection and says nothing) would hold the process's end until the bus
// gives up; everything the program had is written by then, so after Timing::busAtExit the process
// ends without it (saying so in the log).
int EndProcess(int result);

} // namespace Lunovex
