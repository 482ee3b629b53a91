#pragma once

#include <functional>

namespace Lunovex {

struct CommandLine;

// The command line's library commands, without a window: --search prints the library's hits (file,
// page, snippet), --export writes its references (all, or those a search finds). The one place the
// command line reads the library. Ends by calling done with the exit status (after the library's
// records have come, for --export), having said on standard error why when it failed.
void RunLibraryCommand(const CommandLine& line, std::function<void(int status)> done);

} // namespace Lunovex
