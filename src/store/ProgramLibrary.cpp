// The program's one library: the embedded store, opened at the first ask.
#include "store/Library.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"

#include <QCoreApplication>
#include <QPointer>

namespace Lunovex {

namespace {

QPointer<LibraryStore> g_library;

} // namespace

Library* ProgramLibrary(int* openedNow)
{
    if (!LibraryStore::enabled()) return nullptr;
    if (g_library && g_library->isOpen()) return g_library;
    // One that could not be opened (held by another program, of a later version) is tried again
    // at each ask.
    if (!g_library) g_library = new LibraryStore(QCoreApplication::instance());
    const LibraryStore::Opened opened = g_library->open(ListKeeper::keptListPath(kLibraryFile));
    if (openedNow) *openedNow = int(opened);
    return g_library;
}

void CloseProgramLibrary()
{
    // Its writes are finished (for a while at most) before it goes.
    delete g_library.data();
}

} // namespace Lunovex
