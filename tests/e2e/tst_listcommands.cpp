/*
 * Drives the download window's list commands end to end: each test builds a fresh fFileDownload
 * with scripted prompts, fills rows through fill, fires menu actions by object name through
 * trigger, and then checks row states, cell texts, files on disk, prompt messages and recorded
 * shell calls. init runs before every test and cleanup after it, so the folder path, window and
 * prompts are new for each test. cleanup queues a Yes answer before stopping downloads, so any
 * question raised while stopping gets answered.
 */
#include "app/Globals.h"
#include "app/Settings.h"
#include "download/FailureReason.h"
#include "download/SaveNaming.h"
#include "download/UrlReplace.h"
#include "download/fFileDownload.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "userfiles/FileGate.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace Lunovex;
using Lunovex::Test::RecordingShell;
using Lunovex::Test::ScriptedPrompts;

namespace {

// One row to add. fill applies the address, name, extension and folder first, then overwrites
// state and the three size/progress texts with the values given here.
struct Row
{
    const char* address;
    const char* name;
    const char* extension;
    ItemState state;
    const char* size;
    const char* received;
    const char* progress;
};

// Returns column c's text for each row in current display order, so tests can check order after
// sorting or shuffling. An empty list gives an empty QStringList.
QStringList column(ReportList* list, int c)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->cell(i, c));
    return texts;
}

} // namespace

class ListCommandsTest : public QObject
{
    Q_OBJECT

    QString dir;
    // A new window is created in init for each test and closed in cleanup.
    fFileDownload* w = nullptr;
    ScriptedPrompts* prompts = nullptr;

    // Reads back row count − 1 after each add, so it relies on AddDownloadItem appending at the
    // end of the list. The setters then replace whatever state and texts adding produced.
    void fill(const QList<Row>& rows)
    {
        for (const Row& r : rows) {
            w->AddDownloadItem(QString::fromUtf8(r.address), QString::fromUtf8(r.name),
                               QString::fromUtf8(r.extension), dir, QString());
            const DownloadItem it = w->item(w->list()->count() - 1);
            it.setState(r.state);
            it.setSizeText(QString::fromUtf8(r.size));
            it.setReceivedText(QString::fromUtf8(r.received));
            it.setProgressText(QString::fromUtf8(r.progress));
        }
    }

    // The object name must exist among the window's actions; menuTreeCarriesItsNames checks every
    // name used here.
    void trigger(const char* name) { w->findChild<QAction*>(QString::fromUtf8(name))->trigger(); }

private slots:
    void init()
    {
        // Globals are reset first so values left by an earlier test do not reach the new window.
        ResetGlobals();
        dir = Test::freshFolder(QStringLiteral("commands")) + QLatin1Char('/');
        prompts = new ScriptedPrompts;
        w = new fFileDownload;
    }

    void cleanup()
    {
        // Queued before StopDownloads so a confirmation it may raise is answered rather than left
        // waiting.
        prompts->answer(PromptAnswer::Yes);
        w->StopDownloads();
        w->close();
        delete prompts;
    }

    void menuTreeCarriesItsNames()
    {
        // Each name is passed as the failure message, so a missing action is reported by name.
        for (const char* name : {"menu下载",
                                 "menu全选专利列表",
                                 "menu全不选",
                                 "menu随机排序列表",
                                 "menu自动列宽",
                                 "menu重新下载",
                                 "menu重新下载选中项",
                                 "menu重新下载出错项",
                                 "menu重新下载文件类型为HTM和HTML项",
                                 "menu重新下载出错项和网页项",
                                 "menu重新下载文件大小小于指定数字的项",
                                 "menu清除",
                                 "menu清除选中项",
                                 "menu清除全部出错项",
                                 "menu清除完成项",
                                 "menu清空",
                                 "menu删除",
                                 "menu删除网页类型文件项",
                                 "menu删除出错项",
                                 "menu下载全部",
                                 "menu停止下载",
                                 "menu取消下载选中项",
                                 "menu打开下载文件",
                                 "menu打开文件所在文件夹",
                                 "menu用记事本打开文件",
                                 "menu复制名称",
                                 "menu批量替换网址",
                                 "menu导出名称",
                                 "menu导出全部名称",
                                 "menu导出未完成项名称",
                                 "menu退出本下载窗口",
                                 "menu资料检索分析窗口",
                                 "设置",
                                 "menu自动定位到下载项",
                                 "menu检查文件是否存在",
                                 "menu检查并纠正磁盘文件类型",
                                 "menu清空IE浏览器缓存",
                                 "menu打开文件判断类型",
                                 "关于",
                                 "menu给软件作者建议"})
            QVERIFY2(w->findChild<QAction*>(QString::fromUtf8(name)), name);
        // For this action the object name and the shown text differ, so the text is checked
        // separately.
        QCOMPARE(w->findChild<QAction*>(QStringLiteral("menu重新下载文件类型为HTM和HTML项"))->text(),
                 QStringLiteral("网页类型文件(HTM/HTML/xml)项"));
    }

    void columnSortPadsNumbers()
    {
        // Sizes mix plain numbers, a padded number and a non-numeric word, so the sort must
        // compare by value rather than by text.
        fill({{"a", "a", "pdf", Finished, "999", "999", "100%"},
              {"b", "b", "pdf", Finished, "1000", "1000", "100%"},
              {"c", "c", "pdf", Downloading, "未知", "12", ""},
              {"d", "d", "pdf", Finished, "0050", "50", "大文件，跳过"},
              {"e", "e", "pdf", Downloading, "200", "114", "57%"}});
        // The first click on a column sorts it descending: the non-numeric size sorts above every
        // number, and 1000 comes before 999. The row given "0050" shows as "50" in the expected
        // list.
        emit w->list()->header()->sectionClicked(ColumnSize); // first click: descending
        QCOMPARE(column(w->list(), ColumnSize), (QStringList{"未知", "1000", "999", "200", "50"}));
        // Ascending by progress: the empty cell comes first, then 57% before 100%, and the
        // text-only progress comes last.
        emit w->list()->header()->sectionClicked(ColumnProgress); // ascending
        QCOMPARE(column(w->list(), ColumnProgress), (QStringList{"", "57%", "100%", "100%", "大文件，跳过"}));

        // Not while a run is on.
        w->StartDownloads();
        emit w->list()->header()->sectionClicked(ColumnName);
        // While a run is on, a header click only shows the refusal message; the order checked
        // above is not rechecked.
        QCOMPARE(prompts->messages().last(), QStringLiteral("停止下载后方可排序！"));
    }

    // A re-download of a web page's row: its page goes at once when the program put it there (and it
    // is still that file); a file of the row's new name that the program did not make stays.
    void requeueRotatesAddressesAndMarksWebPages()
    {
        // Row 0's address holds two alternatives joined by '|'. Requeueing rotates them, so a|b
        // becomes b|a.
        fill({{"https://h/a|https://h/b", "name", "html", Failed, "10", "10", "100%"},
              {"https://h/other", "other", "pdf", Finished, "5", "5", "100%"}});
        // Marks name.html as the program's own file, which allows the requeue to delete it.
        // name.xxx has no mark and must survive untouched.
        w->item(0).setOwnFileMark(FileMark(Test::writeFile(dir + QStringLiteral("name.html"))));
        Test::writeFile(dir + QStringLiteral("name.xxx"), "the user's");
        trigger("menu重新下载出错项");
        const DownloadItem it = w->item(0);
        QCOMPARE(it.state(), Waiting);
        QCOMPARE(it.Extension(), QStringLiteral("xxx"));
        QCOMPARE(it.SizeText(), QString());
        QCOMPARE(it.AddressList(), QStringLiteral("https://h/b|https://h/a"));
        QVERIFY(!QFile::exists(dir + QStringLiteral("name.html")));
        QCOMPARE(Test::readFile(dir + QStringLiteral("name.xxx")), QByteArray("the user's"));
        // Only failed rows are requeued by this command, so the finished row keeps its state.
        QCOMPARE(w->item(1).state(), Finished); // not failed: left alone
    }

    // A re-download replaces the row's file only while it is the one the program put there: a file
    // the user changed since stays, and the new one takes a name of its own.
    void requeueReplacesOnlyTheProgramsOwnFile()
    {
        // Three cases: a marked file left unchanged, a marked file rewritten after marking, and an
        // unmarked file of a finished row.
        fill({{"https://h/a", "mine", "pdf", Finished, "4", "4", "100%"},
              {"https://h/b", "edited", "pdf", Finished, "4", "4", "100%"},
              {"https://h/c", "unmarked", "pdf", Finished, "4", "4", "100%"}});
        const QString mine = Test::writeFile(dir + QStringLiteral("mine.pdf"), "mine");
        const QString edited = Test::writeFile(dir + QStringLiteral("edited.pdf"), "made");
        const QString unmarked = Test::writeFile(dir + QStringLiteral("unmarked.pdf"), "kept");
        w->item(0).setOwnFileMark(FileMark(mine));
        w->item(1).setOwnFileMark(FileMark(edited));
        // Rewriting after the mark makes the file no longer match it, so row 1 gets no EarlierFile
        // and its content stays.
        Test::writeFile(edited, "annotated by the user");
        for (int row = 0; row < 3; ++row)
            w->list()->setSelected(row, true);
        trigger("menu重新下载选中项");
        QCOMPARE(w->item(0).EarlierFile(), QFileInfo(mine).absoluteFilePath());
        QCOMPARE(w->item(1).EarlierFile(), QString());
        // A finished row of a run that kept no mark: its file is the row's.
        QCOMPARE(w->item(2).EarlierFile(), QFileInfo(unmarked).absoluteFilePath());
        QCOMPARE(Test::readFile(edited), QByteArray("annotated by the user"));
        // Changed while it is fetched again, it is no longer the row's to replace.
        QVERIFY(ReplacesEarlierFile(w->item(0), mine));
        Test::writeFile(mine, "changed meanwhile by the user");
        QVERIFY(!ReplacesEarlierFile(w->item(0), mine));
    }

    void requeueSmallFiles()
    {
        // With a limit of 5000, row 0 (3456, complete) is requeued. Row 1 (3456 sized, 3000
        // received) and row 2 (9000) stay finished.
        fill({{"a", "a", "pdf", Finished, "3456", "3456", "100%"},
              {"b", "b", "pdf", Finished, "3456", "3000", "86%"},
              {"c", "c", "pdf", Finished, "9000", "9000", "100%"}});
        // As the user types it, with a group separator: five thousand, not nothing.
        prompts->answerText(QStringLiteral("5,000"));
        trigger("menu重新下载文件大小小于指定数字的项");
        // The size question is shown under the default caption.
        QCOMPARE(prompts->records().last().caption, Prompts::defaultCaption());
        QCOMPARE(w->item(0).state(), Waiting);
        QCOMPARE(w->item(1).state(), Finished);
        QCOMPARE(w->item(2).state(), Finished);
        prompts->answerText(QStringLiteral("abc"));
        // Text that does not parse as a number changes no row.
        trigger("menu重新下载文件大小小于指定数字的项"); // not a number: nothing
        QCOMPARE(w->item(2).state(), Finished);
    }

    void removalIsRefusedWhileRunning()
    {
        fill({{"a", "a", "pdf", Finished, "1", "1", "100%"}, {"b", "b", "pdf", Failed, "", "", ""}});
        w->StartDownloads();
        // While running, clearing finished rows is refused and the row count stays at 2. After
        // stopping, row a goes and b remains.
        trigger("menu清除完成项");
        QCOMPARE(prompts->messages().last(), QStringLiteral("停止下载以后，才能执行此操作！"));
        QCOMPARE(w->list()->count(), 2);
        w->StopDownloads();
        trigger("menu清除完成项");
        QCOMPARE(w->list()->count(), 1);
        QCOMPARE(w->item(0).BaseName(), QStringLiteral("b"));

        // Emptying asks first: No keeps the row, Yes removes it. The count label then reads zero.
        prompts->answer(PromptAnswer::No);
        trigger("menu清空");
        QCOMPARE(w->list()->count(), 1);
        prompts->answer(PromptAnswer::Yes);
        trigger("menu清空");
        QCOMPARE(w->list()->count(), 0);
        QCOMPARE(prompts->records().last().icon, PromptIcon::None);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("0条"));
    }

    void shuffleMovesEveryRowOnce()
    {
        QList<Row> rows;
        // Row keeps raw pointers from constData, so these arrays must stay alive while fill reads
        // them. clear drops entries from any earlier run of this test.
        static QList<QByteArray> names;
        names.clear();
        for (int i = 0; i < 50; ++i)
            names.append(QByteArray::number(i));
        for (const QByteArray& n : names)
            rows.append({n.constData(), n.constData(), "pdf", Waiting, "", "", ""});
        fill(rows);
        trigger("menu随机排序列表");
        QCOMPARE(prompts->messages().last(), QStringLiteral("随机排序完成！"));
        // Sorting by numeric value puts "10" after "9". Equality with 0..49 then proves the
        // shuffle lost and doubled nothing.
        QStringList sorted = column(w->list(), ColumnName);
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        QStringList expected;
        for (int i = 0; i < 50; ++i)
            expected.append(QString::number(i));
        QCOMPARE(sorted, expected); // a permutation: nothing lost, nothing doubled
        // Each of the 50 names must still be found in the list after the shuffle.
        for (int i = 0; i < 50; ++i)
            QCOMPARE(w->list()->indexOf(QString::number(i)) >= 0, true);
    }

    void fileCommandsOnTheSelectedRow()
    {
        // Records the desktop calls a command makes, without opening anything; calls holds them in
        // order, and refusal makes later calls fail.
        RecordingShell shell;
        fill({{"a", "paper", "pdf", Finished, "1", "1", "100%"}});
        w->list()->setSelected(0, true);
        trigger("menu打开下载文件");
        QCOMPARE(prompts->messages().last(), QStringLiteral("该文件不存在！"));
        const QString path = dir + QStringLiteral("paper.pdf");
        Test::writeFile(path, QByteArray(2097153, 'x'));
        trigger("menu用记事本打开文件");
        QCOMPARE(prompts->messages().last(), QStringLiteral("该文件太大，超过了2M，不便于用记事本打开！"));
        QFile::resize(path, 2097152);
        trigger("menu用记事本打开文件");
        QCOMPARE(shell.calls.last(), QStringLiteral("openAsPlainText ") + path);
        trigger("menu打开文件所在文件夹");
        QCOMPARE(shell.calls.last(), QStringLiteral("showInFolder ") + path);
        trigger("menu复制名称");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("paper"));

        // A desktop that refuses: each command says so, naming the file (the folder) and the answer.
        const QString answer = QStringLiteral("xdg-open: no method available for opening '") + path + "'";
        // With a refusal set, each command must report the failure, the path and the desktop's
        // answer text.
        shell.refusal = ShellRefusal{ShellRefusal::Reason::Refused, 3, answer};
        const QString why = QStringLiteral("\n桌面没有能打开它的程序。\n桌面的回答：") + answer;
        // Opening the containing folder reports the folder path without its trailing slash.
        const QString folder = dir.chopped(1);
        const QList<std::pair<const char*, QString>> commands = {
            {"menu打开下载文件", QStringLiteral("打开失败！\n") + path + why},
            {"menu用记事本打开文件", QStringLiteral("打开失败！\n") + path + why},
            {"menu打开文件所在文件夹", QStringLiteral("打开失败！\n") + folder + why}};
        for (const auto& [command, message] : commands) {
            const qsizetype before = prompts->messages().size();
            trigger(command);
            QVERIFY(
                Test::serveUntil([&] { return prompts->messages().size() > before; }, milliseconds(30'000)));
            QCOMPARE(prompts->messages().last(), message);
        }
    }

    void exportAndChecks()
    {
        // Both rows are finished, so exporting unfinished names writes an empty file.
        fill({{"a", "done1", "pdf", Finished, "1", "1", "100%"},
              {"b", "done2", "pdf", Finished, "1", "1", "100%"}});
        const QString out = dir + QStringLiteral("names.txt");
        prompts->answerText(out);
        trigger("menu导出未完成项名称");
        QCOMPARE(QFileInfo(out).size(), 0);
        prompts->answerText(out);
        trigger("menu导出全部名称");
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Names are written one per line with CRLF endings, in list order.
        QCOMPARE(f.readAll(), QByteArray("done1\r\ndone2\r\n"));
        f.close();
        prompts->answerText(dir + QStringLiteral("no/such/folder/names.txt"));
        trigger("menu导出全部名称");
        // A path inside a folder that does not exist makes export fail with a critical prompt.
        QCOMPARE(prompts->records().last().icon, PromptIcon::Critical);

        // done1.pdf exists but holds HTML. done2 has no file on disk, so the existence check marks
        // it missing.
        Test::writeFile(dir + QStringLiteral("done1.pdf"),
                        "<html><head><title>x</title></head><body></body></html>");
        // A row that failed (a sign-in page came) never had a file: it keeps saying why.
        fill({{"c", "signin", "htm", Failed, "", "", ""}});
        w->item(2).setFailureReason(FailureReasonCode(FileFault::SignInPage, QStringLiteral("example.org")));
        w->item(2).setProgressWord(RowWord::SignInNeeded);
        // The check leaves an existing file's progress alone, marks a missing one, and keeps a
        // failed row's own word and failure reason. The status panel counts 1 missing file.
        trigger("menu检查文件是否存在");
        QCOMPARE(w->item(0).ProgressText(), QStringLiteral("100%"));
        QCOMPARE(w->item(1).ProgressText(), QStringLiteral("不存在"));
        QCOMPARE(w->item(2).ProgressText(), QStringLiteral("需要登录"));
        QVERIFY(!w->item(2).FailureReason().isEmpty());
        QCOMPARE(Test::control<QLabel>(w, "StatusBar1Panel2")->text(),
                 QStringLiteral("检查完毕：1个文件不存在"));
        // Type correction reads done1.pdf's content, finds HTML, and renames the row's extension
        // to htm; the count is 1.
        trigger("menu检查并纠正磁盘文件类型");
        QCOMPARE(prompts->messages().last(), QStringLiteral("纠正文件类型：1个."));
        QCOMPARE(w->item(0).Extension(), QStringLiteral("htm"));
    }

    void addressReplacementKeepsKeysUnique()
    {
        fill({{"https://OLD.example/x", "x", "pdf", Waiting, "", "", ""},
              {"https://new.example/x", "y", "pdf", Waiting, "", "", ""},
              {"https://old.example/z", "z", "pdf", Waiting, "", "", ""},
              {"old", "w", "pdf", Waiting, "", "", ""}});
        // The return value counts rows left unchanged. Row 0 matches case-insensitively, but its
        // result would equal row 1's key, so it is kept (count 1). Rows 2 and 3 are replaced.
        QCOMPARE(ReplaceInAddresses(w->list(), QStringLiteral("old"), QStringLiteral("new")), 1);
        QCOMPARE(w->list()->key(0), QStringLiteral("https://OLD.example/x")); // would equal row 2's
        QCOMPARE(w->list()->key(2), QStringLiteral("https://new.example/z")); // capitals matched lower case
        QCOMPARE(w->list()->key(3), QStringLiteral("new"));
        // Removing "new" would leave row 3 empty, so that row is kept and counted. The other rows
        // are replaced.
        QCOMPARE(ReplaceInAddresses(w->list(), QStringLiteral("new"), QString()),
                 1); // "new" would become empty
        QCOMPARE(w->list()->key(3), QStringLiteral("new"));

        UrlReplace dialog(w->list(), w);
        // Pressing the dialog's Command1 with nothing entered only shows the prompt asking for
        // input.
        dialog.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        QCOMPARE(prompts->messages().last(), QStringLiteral("请输入字符串！"));
    }

    void remainingCommandsAndTheirRules()
    {
        fill({{"a", "page", "htm", Finished, "1", "1", "100%"},
              {"b", "bad", "pdf", Failed, "下载失败", "3", "1%"},
              {"c", "queued", "pdf", Waiting, "", "", ""},
              {"d", "cut", "pdf", Failed, "下载失败", "3", "1%"}});
        // The program's own files (marked as it puts them in place), and a file of the user's that
        // a failed row's name happens to name.
        w->item(0).setOwnFileMark(FileMark(Test::writeFile(dir + QStringLiteral("page.htm"))));
        w->item(3).setOwnFileMark(FileMark(Test::writeFile(dir + QStringLiteral("cut.pdf"))));
        Test::writeFile(dir + QStringLiteral("bad.pdf"), "the user's");

        // The context menu offers stopping while a run is on, and emptying otherwise.
        const auto entry = [this](const char* name) {
            return w->findChild<QAction*>(QString::fromUtf8(name));
        };
        // While running, the context menu disables emptying, clearing and select-all and enables
        // stop. Type correction is refused with the run message.
        w->StartDownloads();
        emit w->list()->contextMenuRequestedAt(0, QPoint(10, 10));
        QVERIFY(!entry("menu清空")->isEnabled());
        QVERIFY(!entry("menu清除")->isEnabled());
        QVERIFY(!entry("menu全选专利列表")->isEnabled());
        QVERIFY(entry("menu停止下载")->isEnabled());
        trigger("menu检查并纠正磁盘文件类型");
        QCOMPARE(prompts->messages().last(), QStringLiteral("停止下载以后，才能执行此操作！"));
        w->StopDownloads();
        // Closes the popup the context menu opened, so the next request starts without one open.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        emit w->list()->contextMenuRequestedAt(0, QPoint(10, 10));
        QVERIFY(entry("menu清空")->isEnabled());
        QVERIFY(!entry("menu停止下载")->isEnabled());
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

        // Deleting the files of web pages: the row stays, its size columns are emptied.
        trigger("menu删除网页类型文件项");
        // Only the file goes: the row stays Finished, with its size text emptied.
        QVERIFY(!QFile::exists(dir + QStringLiteral("page.htm")));
        QCOMPARE(w->item(0).state(), Finished);
        QCOMPARE(w->item(0).SizeText(), QString());
        trigger("menu删除出错项");
        // Deleting failed rows removes cut.pdf, which carries the program's mark. bad.pdf has no
        // mark, so the user's file stays even though a failed row names it.
        QVERIFY(!QFile::exists(dir + QStringLiteral("cut.pdf")));
        QCOMPARE(Test::readFile(dir + QStringLiteral("bad.pdf")), QByteArray("the user's"));

        // Cancelling a queued row: it fails and the scheduler passes it by.
        w->list()->setSelected(2, true);
        trigger("menu取消下载选中项");
        // A cancelled queued row is set to Failed.
        QCOMPARE(w->item(2).state(), Failed);

        // Any file's type.
        prompts->answerText(Test::writeFile(dir + QStringLiteral("some.bin"), "%PDF-1.5 body"));
        trigger("menu打开文件判断类型");
        // Detection goes by content, not extension: a .bin file starting with a PDF header is
        // reported as pdf, and plain text is reported as undetermined.
        QCOMPARE(prompts->messages().last(), QStringLiteral("文件类型为：pdf"));
        prompts->answerText(Test::writeFile(dir + QStringLiteral("other.bin"), "hello"));
        trigger("menu打开文件判断类型");
        QCOMPARE(prompts->messages().last(), QStringLiteral("目前还无法判断。"));
    }

    void replacementThatMatchesEveryAddress()
    {
        fill({{"https://h/1", "1", "pdf", Waiting, "", "", ""},
              {"https://h/2", "2", "pdf", Waiting, "", "", ""}});
        // Every address would become the same text: the first takes it, the second keeps its own.
        QCOMPARE(ReplaceInAddresses(w->list(), QStringLiteral("https://h/"), QString()), 0);
        // After the first call keys are "1" and "2", with none refused (0). Replacing "1" with "2"
        // would duplicate row 1's key, so row 0 keeps "1" and the count is 1.
        QCOMPARE(ReplaceInAddresses(w->list(), QStringLiteral("1"), QStringLiteral("2")), 1);
        QCOMPARE(w->list()->count(), 2);
        QCOMPARE(w->list()->key(0), QStringLiteral("1"));
        QCOMPARE(w->list()->key(1), QStringLiteral("2"));
    }

    void automaticRedownloadRequeuesFailedRows()
    {
        fill({{"https://h/a", "a", "pdf", Failed, "下载失败", "", ""}});
        // Ticking Check3 turns on automatic re-download. Within 20 s the failed row must leave
        // Failed, with Timer_Down running.
        w->findChild<QCheckBox*>(QStringLiteral("Check3"))->setChecked(true);
        QVERIFY(Test::serveUntil([&] { return w->item(0).state() != Failed; }, milliseconds(20'000)));
        QVERIFY(w->findChild<QTimer*>(QStringLiteral("Timer_Down"))->isActive());
        w->StopDownloads();
        // Stopping downloads also unticks the automatic re-download box.
        QVERIFY(!w->findChild<QCheckBox*>(QStringLiteral("Check3"))->isChecked());
    }
};

LUNOVEX_TEST_MAIN(ListCommandsTest)
#include "tst_listcommands.moc"
