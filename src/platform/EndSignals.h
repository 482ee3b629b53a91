#pragma once

namespace Lunovex {

// The system asks the program to end (SIGTERM at a logout or from `kill`, SIGINT, SIGHUP): it quits
// as its start window's "退出软件" does, so that transfers end as a stop leaves them and the lists and
// the library are written. A second such signal, while the program is still ending, ends it at once.
// Call once, after the application exists.
void QuitOnEndSignals();

} // namespace Lunovex
