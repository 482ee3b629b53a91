/*
 * Turns a library's state into the sentence a window shows; Ready, Newer and Unavailable give an
 * empty string.
 */
#include "store/Library.h"

#include "platform/Clock.h"

#include <QCoreApplication>

namespace Lunovex {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Lunovex::Library", text);
}

} // namespace

QString LibraryStateText(const Library& library)
{
    switch (library.state()) {
    case LibraryState::CannotWrite:
        // The library's cannotWrite() reason fills %1.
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

} // namespace Lunovex
