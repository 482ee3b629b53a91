#include "app/ShellHelpers.h"

#include "platform/DialogFolders.h"
#include "platform/Prompts.h"
#include "platform/Shell.h"
#include "util/HeaderText.h"
#include "util/PathNames.h"
#include "util/Product.h"
#include "util/ReferenceFormats.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

namespace Lunovex {

namespace {

// Why, in words: what the desktop's refusal means, then the desktop's own words, cleaned to one
// bounded line.
QString refusalReason(const ShellRefusal& refusal)
{
    using Reason = ShellRefusal::Reason;
    switch (refusal.reason) {
    case Reason::NoOpener:
        return QCoreApplication::translate("ShellHelpers", "没有找到桌面的打开程序%1（请安装xdg-utils）。")
            .arg(refusal.detail);
    case Reason::NoAnswer:
        return QCoreApplication::translate("ShellHelpers", "桌面没有回答（%1）。").arg(refusal.detail);
    case Reason::NoTextProgram:
        return QCoreApplication::translate("ShellHelpers", "桌面没有指定打开纯文本文件的程序。");
    case Reason::ProgramMissing:
        return QCoreApplication::translate("ShellHelpers", "找不到桌面指定的程序%1。").arg(refusal.detail);
    case Reason::NeedsTerminal:
        return QCoreApplication::translate(
                   "ShellHelpers",
                   "桌面指定的纯文本程序%1要在终端里运行，但没有终端程序（x-terminal-emulator）。")
            .arg(refusal.detail);
    case Reason::NotStarted:
        return QCoreApplication::translate("ShellHelpers", "无法启动%1。").arg(refusal.detail);
    case Reason::Refused:
        break;
    }
    // xdg-open's exit statuses: 2 a file that is not there, 3 no program for it, 4 the program failed.
    QString why;
    switch (refusal.status) {
    case 2:
        why = QCoreApplication::translate("ShellHelpers", "桌面找不到它。");
        break;
    case 3:
        why = QCoreApplication::translate("ShellHelpers", "桌面没有能打开它的程序。");
        break;
    case 4:
        why = QCoreApplication::translate("ShellHelpers", "桌面打开它的程序出错了。");
        break;
    case -1:
        why = QCoreApplication::translate("ShellHelpers", "桌面的打开程序意外终止。");
        break;
    default:
        why = QCoreApplication::translate("ShellHelpers", "桌面无法打开它。");
    }
    constexpr qsizetype kAnswerShown = 300;
    const QString answer = OneLineTitle(refusal.detail).simplified().left(kAnswerShown);
    if (!answer.isEmpty())
        why += QLatin1Char('\n') + QCoreApplication::translate("ShellHelpers", "桌面的回答：%1").arg(answer);
    return why;
}

// Says a refusal to owner, or, where owner has gone meanwhile, without it.
ShellRefused sayRefusal(QWidget* owner, const QString& target)
{
    return [owner = QPointer<QWidget>(owner), target](const ShellRefusal& refusal) {
        MsgBox(owner, RefusalMessage(target, refusal), PromptIcon::Critical);
    };
}

} // namespace

QString RefusalMessage(const QString& target, const ShellRefusal& refusal)
{
    return QCoreApplication::translate("ShellHelpers", "打开失败！") + QLatin1Char('\n') + target +
           QLatin1Char('\n') + refusalReason(refusal);
}

void OpenUrl(const QString& address, bool newWindow)
{
    Q_UNUSED(newWindow) // the desktop's browser chooses the window
    Shell::current().openUrl(QUrl::fromUserInput(address), sayRefusal(nullptr, address));
}

void OpenFileWithShell(const QString& path, QWidget* owner)
{
    if (!IsFilePresent(path)) {
        MsgBox(owner, QCoreApplication::translate("ShellHelpers", "文件不存在！"), PromptIcon::Critical);
        return;
    }
    Shell::current().openFile(path, sayRefusal(owner, path));
}

void OpenPdfAtPage(const QString& path, int page, QWidget* owner)
{
    if (!IsFilePresent(path)) {
        MsgBox(owner, QCoreApplication::translate("ShellHelpers", "文件不存在！"), PromptIcon::Critical);
        return;
    }
    Shell::current().openPdfAtPage(path, page, sayRefusal(owner, path));
}

void ShowFileInItsFolder(QWidget* owner, const QString& folder, const QString& path)
{
    if (!IsFolderPresent(folder)) {
        MsgBox(owner, QCoreApplication::translate("ShellHelpers", "文件夹不存在！"), PromptIcon::Critical);
        return;
    }
    const QString file = TrimSpaces(path);
    if (IsFilePresent(file))
        Shell::current().showInFolder(file, sayRefusal(owner, QFileInfo(file).absolutePath()));
    else
        Shell::current().openFolder(folder, sayRefusal(owner, folder));
}

void OpenAsPlainText(const QString& path, QWidget* owner)
{
    Shell::current().openAsPlainText(path, sayRefusal(owner, path));
}

void SendSuggestionMail(QWidget* owner)
{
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
    Shell::current().openUrl(link, sayRefusal(owner, Product::feedbackMailAddress()));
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

QString CreateFolderPath(const QString& folderPath, QWidget* owner)
{
    const FoldersMade made = MakeFolderPath(folderPath);
    if (made.badName)
        MsgBox(owner, QCoreApplication::translate("PathNames", "文件夹名称有误！不能创建文件夹！"),
               PromptIcon::Critical);
    return made.folder;
}

} // namespace Lunovex
