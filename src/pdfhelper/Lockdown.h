#pragma once

#include "pdf/PdfProtocol.h"

namespace Lunovex {

// What the lockdown leaves the helper besides reading the files it is handed.
enum class HelperAllowance {
    AnswerOnly,      // its answer on standard output, nothing else
    TestSwitchFiles, // and, for the test build's switches, looking at a file and making an empty one
};

// Shuts the PDF helper in, for good, before it reads its first byte: limits it cannot raise (address
// space, data, file size 0, no core; processor time to processorCeiling seconds), no new privileges,
// a kill when its parent goes, and a system-call filter that leaves it reading what it was handed,
// memory, time and its answer: no socket, no exec, no new process, no write but to its standard
// output and error, no descriptor but its streams and its file channel, and no open but of Poppler's
// own data for reading (where Landlock holds it so; else none). Whether the filter is in place
// (false when the kernel refuses it).
bool LockDownPdfHelper(HelperAllowance allowance, unsigned long processorCeiling, unsigned long memoryCeiling);

// Raises the soft processor-time limit to seconds more than used so far, never past the hard one.
void AllowMoreProcessorTime(unsigned long seconds);

// The next file handed on the file channel, open for reading; -1 when none comes (the program went,
// or sent something else).
int ReceiveHandedFile();

} // namespace Lunovex
