#pragma once

class QApplication;

namespace Lunovex {

// Names, icon and quitting rule of the application; the app and the tests both call it.
void InitApplication(QApplication& app);

// Deletes the windows the run leaves, open or hidden, once the event loop has ended and before the
// application object goes: every embedded browser's page then goes before the browser profile, which
// goes with the application object (a page that outlives its profile is trouble for the engine).
// Then waits (a while at most) for the kept lists' last writes.
void EndApplication();

} // namespace Lunovex
