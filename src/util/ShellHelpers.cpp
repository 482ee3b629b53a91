#include "util/ShellHelpers.h"

#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "platform/Shell.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"
#include "util/Product.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

namespace Lunovex {

void OpenUrl(const QString& address, bool newWindow)
{
    Q_UNUSED(newWindow) // the desktop's browser chooses the window
    const QUrl url = QUrl::fromUserInput(address);
    if (!Shell::current().openUrl(url)) Shell::current().startBrowser(address);
}

void OpenFileWithShell(const QString& path, QWidget* owner)
{
    if (!IsFilePresent(path)) {
        MsgBox(owner, QCoreApplication::translate("ShellHelpers", "文件不存在！"), PromptIcon::Critical);
        return;
    }
    Shell::current().openFile(path);
}

bool OpenFolderAndSelect(const QString& path)
{
    const QString file = TrimSpaces(path);
    if (!IsFilePresent(file)) return false;
    return Shell::current().showInFolder(file);
}

void ShowFileInItsFolder(QWidget* owner, const QString& folder, const QString& path)
{
    if (!IsFolderPresent(folder)) {
        MsgBox(owner, QCoreApplication::translate("ShellHelpers", "文件夹不存在！"), PromptIcon::Critical);
        return;
    }
    if (!IsFilePresent(path)) {
        Shell::current().openFolder(folder);
        return;
    }
    if (!OpenFolderAndSelect(path))
        MsgBox(owner, QCoreApplication::translate("ShellHelpers", "打开失败！"), PromptIcon::Critical);
}

void SendSuggestionMail(QWidget* owner)
{
    Q_UNUSED(owner)
    // A form for the writer to fill in; the product is named as the user sees it.
    const QString body = QCoreApplication::translate(
                             "ShellHelpers", "软件名称：%1 姓名：           Email：            联系地址："
                                             "            邮编：               电话：                    "
                                             " 日期：%2")
                             .arg(Product::displayTitle(),
                                  QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    // A proper mailto address: the subject and body are query items, encoded, so that every mail
    // program reads them.
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(Product::feedbackMailAddress());
    QUrlQuery query;
    query.addQueryItem(
        QStringLiteral("subject"),
        QCoreApplication::translate("ShellHelpers", "我要对[%1]提建议").arg(Product::displayTitle()));
    query.addQueryItem(QStringLiteral("body"), body);
    link.setQuery(query);
    Shell::current().openUrl(link);
}

QString BrowseForFolder(QWidget* owner, const QString& startFolder, const QString& prompt, bool showFiles)
{
    const QChar sep = PathSeparator();
    // Without a folder, or with one that is not there, the picker opens where the user keeps documents.
    const QString documents = WithTrailingSeparator(QDir::toNativeSeparators(UsersDocumentsFolder()));
    const QString start = TrimSpaces(startFolder).isEmpty() ? documents : startFolder;

    // Start one level up, with the given folder's parent: /home/a/Papers/ opens at /home/a/.
    QString shown = start;
    const qsizetype lastSep = shown.left(shown.size() - 1).lastIndexOf(sep);
    if (start != documents && lastSep >= 0) shown = shown.left(lastSep + 1);
    if (!IsFolderPresent(shown)) shown = documents;

    QString chosen = Prompts::current().pickFolder(owner, prompt, QDir::toNativeSeparators(shown), showFiles);
    if (chosen.isEmpty()) chosen = start;
    if (!chosen.endsWith(sep)) chosen += sep;
    return chosen;
}

} // namespace Lunovex
