#include "store/Library.h"

#include "platform/Clock.h"
#include "store/LibraryStore.h"
#include "store/ListKeeper.h"

#include <QCoreApplication>
#include <QPointer>

namespace Lunovex {

namespace {

QPointer<LibraryStore> g_library;

QString tr(const char* text)
{
    return QCoreApplication::translate("Lunovex::Library", text);
}

} // namespace

QString LibraryStateText(const Library& library)
{
    switch (library.state()) {
    case LibraryState::CannotWrite:
        return tr("文献库无法写入：%1。新的记录已保留，能写入时自动写入。").arg(library.cannotWrite());
    case LibraryState::Rebuilding:
        return tr("全文索引已损坏，正在用保存的文本重建（文献记录不受影响）…");
    case LibraryState::Damaged:
        return tr("文献库已损坏，不再写入：关闭程序后移到一边保留，下次启动时建立新的文献库。");
    case LibraryState::Ready:
    case LibraryState::Newer:
    case LibraryState::Unavailable:
        break;
    }
    return {};
}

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
