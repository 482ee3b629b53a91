/*
 * Records each shell request and, with a refusal set, reports it to the callback later from the
 * event loop.
 */
#include "RecordingShell.h"

#include <QCoreApplication>
#include <QTimer>

namespace Lunovex::Test {

void RecordingShell::record(const QString& call, const ShellRefused& refused)
{
    calls.append(call);
    if (refusal && refused)
        QTimer::singleShot(0, QCoreApplication::instance(), [refused, said = *refusal] { refused(said); });
}

} // namespace Lunovex::Test
