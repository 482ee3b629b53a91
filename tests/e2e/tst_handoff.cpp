/*
 * Drives the hand-off from the search window's harvest list to the download window end to end,
 * together with the save-folder dialog that can come up on the way. The dialog tests open
 * fSeleFileSavePath modally and act on it from a timer that fires inside its event loop. They then
 * check what it left in Globals(), in the saved setting and in the history file. The analysis
 * tests fill an fWebSearch list through 加入LV1 and trigger its menu actions or buttons. They pump
 * events with Test::serveUntil until flowsRunning() turns false, then read the row statuses and
 * the fFileDownload list. ScriptedPrompts records the prompts shown and supplies answers set ahead
 * of time.
 */
#include "app/Forms.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "app/fSeleFileSavePath.h"
#include "download/fFileDownload.h"
#include "harvest/fWebSearch.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace Lunovex;
using Lunovex::Test::ScriptedPrompts;

class HandOffTest : public QObject
{
    Q_OBJECT

    QString dir;

    // Opens the dialog modally and lets act() work on it while it is up.
    static void withDialog(const std::function<void(fSeleFileSavePath&)>& act)
    {
        fSeleFileSavePath dialog;
        // The zero-delay timer is queued now but runs only once exec() below spins the dialog's
        // event loop, so act always sees the dialog already shown; act must close it through a
        // button or reject(), or exec() never returns and the test hangs.
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        dialog.exec();
    }

private slots:
    void init()
    {
        // Each test starts from default globals, its own empty folder and no folder history, so
        // the history counts in saveFolderDialogConfirms start from zero.
        ResetGlobals();
        dir = Test::freshFolder(QStringLiteral("handoff"));
        QFile::remove(fSeleFileSavePath::historyFile());
    }

    // ask() says whether the folder was confirmed, and the global says the same.
    void saveFolderDialogTellsItsCaller_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirmed");
        // The expected results show Command2 as the confirming button and Command3 as the
        // cancelling one.
        QTest::newRow("确定") << "Command2" << true;
        QTest::newRow("取消") << "Command3" << false;
    }
    void saveFolderDialogTellsItsCaller()
    {
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        Globals().SaveFolder = dir + QStringLiteral("/asked/");
        // ask() blocks in the dialog's own loop, so the click is queued first; after 50 ms it
        // finds the active modal fSeleFileSavePath and presses the row's button, doing nothing if
        // no such dialog is up.
        QTimer::singleShot(50, this, [&] {
            if (auto* d = qobject_cast<fSeleFileSavePath*>(QApplication::activeModalWidget()))
                d->findChild<QPushButton*>(button)->click();
        });
        QCOMPARE(fSeleFileSavePath::ask(nullptr), confirmed);
        // In both rows the global is the inverse of what ask() returned.
        QCOMPARE(Globals().SaveFolderDialogCancelled, !confirmed);
    }

    void saveFolderDialogConfirms()
    {
        // The dialog must show this value in Combo1 when it opens.
        Globals().SaveFolder = QStringLiteral("/old/place/");
        withDialog([&](fSeleFileSavePath& d) {
            QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(),
                     QStringLiteral("/old/place/"));
            QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("Option2"))->isChecked());
            // The cancelled flag is already set while the dialog is up, so leaving it any way but
            // by confirming keeps it true.
            QVERIFY(Globals().SaveFolderDialogCancelled);
            // Typed without a trailing slash: the checks below show the slash added to SaveFolder
            // and to the setting but not to the history line, and the folder created on disk.
            d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(dir + QStringLiteral("/Papers"));
            // Choosing Option1 here is what turns UseOriginalFileName on after the confirm.
            d.findChild<QRadioButton*>(QStringLiteral("Option1"))->setChecked(true);
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        });
        QCOMPARE(Globals().SaveFolder, dir + QStringLiteral("/Papers/"));
        QVERIFY(QDir(dir + QStringLiteral("/Papers")).exists());
        QCOMPARE(GetSetting(Setting::SaveFolder()), dir + QStringLiteral("/Papers/"));
        QVERIFY(Globals().UseOriginalFileName);
        QVERIFY(!Globals().SaveFolderDialogCancelled);
        QFile history(fSeleFileSavePath::historyFile());
        QVERIFY(history.open(QIODevice::ReadOnly));
        // One CRLF-terminated line per confirmation, in the local 8-bit encoding, written as
        // typed.
        QCOMPARE(history.readAll(), (dir + QStringLiteral("/Papers\r\n")).toLocal8Bit());
        history.close();

        // The same folder again is written twice and shown once.
        withDialog(
            [&](fSeleFileSavePath& d) { d.findChild<QPushButton*>(QStringLiteral("Command2"))->click(); });
        QVERIFY(history.open(QIODevice::ReadOnly));
        // The second confirm of the same folder appends another line instead of skipping it.
        QCOMPARE(history.readAll().count("Papers"), 2);
        history.close();
        withDialog([&](fSeleFileSavePath& d) {
            // Two history lines but one combo entry, so repeats are merged when the list is
            // loaded; Option1 is reopened as last chosen.
            QCOMPARE(d.findChild<QComboBox*>(QStringLiteral("Combo1"))->count(), 1);
            QVERIFY(d.findChild<QRadioButton*>(QStringLiteral("Option1"))->isChecked());
            d.findChild<QPushButton*>(QStringLiteral("Command3"))->click();
        });
        // Cancelling leaves the last confirmed folder in place and sets the flag again.
        QVERIFY(Globals().SaveFolderDialogCancelled);
        QCOMPARE(Globals().SaveFolder, dir + QStringLiteral("/Papers/"));
    }

    void saveFolderThatCannotBeMade()
    {
        // prompts collects the message text so the error can be compared below.
        ScriptedPrompts prompts;
        Globals().SaveFolder = QStringLiteral("/kept/");
        withDialog([&](fSeleFileSavePath& d) {
            // The test expects creating this folder under dir to fail, which must block the
            // confirm.
            d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(dir + QStringLiteral("/??"));
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            QVERIFY(d.isVisible()); // stays open
            // The failed confirm left the dialog open, so reject() is what ends exec().
            d.reject();
        });
        QCOMPARE(prompts.messages().last(), QStringLiteral("文件夹设置错误！"));
        // SaveFolder is not overwritten by a confirm that failed.
        QCOMPARE(Globals().SaveFolder, QStringLiteral("/kept/"));
    }

    // "~/" is the home folder; a relative path would land wherever the program runs.
    void saveFolderAsTyped()
    {
        ScriptedPrompts prompts;
        withDialog([&](fSeleFileSavePath& d) {
            // A relative path is refused with a message and the dialog stays open for another try.
            d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("Papers/2026"));
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            QVERIFY(d.isVisible());
            QCOMPARE(prompts.messages().last(), QStringLiteral("请输入完整的文件夹路径！"));
            // A path starting with ~/ is resolved against the home folder, as the check on
            // SaveFolder shows.
            d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("~/Papers/2026"));
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        });
        // The trailing slash is added here as in saveFolderDialogConfirms, and the folder is
        // created.
        QCOMPARE(Globals().SaveFolder, QDir::homePath() + QStringLiteral("/Papers/2026/"));
        QVERIFY(QFileInfo(QDir::homePath() + QStringLiteral("/Papers/2026")).isDir());
        // Neither attempt left a folder named Papers or ~ in the working folder.
        QVERIFY(!QFileInfo::exists(QStringLiteral("Papers")) && !QFileInfo::exists(QStringLiteral("~")));
    }

    void analysisCommands()
    {
        SaveSetting(Setting::ExtractSavePathFlag(), QStringLiteral("1")); // the folder was asked for already
        Globals().SaveFolder = dir + QStringLiteral("/a/");
        ScriptedPrompts prompts;
        auto* search = new fWebSearch;
        // Command2 on an empty list does no work and only shows a message.
        search->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        QCOMPARE(prompts.messages().last(), QStringLiteral("列表没有数据哦！"));

        for (int i = 0; i < 4; ++i)
            search->加入LV1(QStringLiteral("T%1").arg(i), QStringLiteral("https://h/%1").arg(i), QString(),
                            QStringLiteral("pdf"), QString(), QStringLiteral("ss"));
        // Row 1 is marked done beforehand, so the analyse-unanalysed command must skip it.
        search->harvestList()->setCell(1, 2, QStringLiteral("分析完成"));
        search->findChild<QAction*>(QStringLiteral("menu分析未分析项"))->trigger();
        // serveUntil pumps events until the flows end or 60 s pass; a timeout fails the test.
        QVERIFY(Test::serveUntil([&] { return !search->flowsRunning(); }, milliseconds(60'000)));
        auto* downloads = qobject_cast<fFileDownload*>(FindForm(QStringLiteral("fFileDownload")));
        QVERIFY(downloads && downloads->isVisible()); // shown at the end of the command
        QCOMPARE(downloads->list()->count(), 3);      // the one handed over before was skipped
        QVERIFY(search->AnalysisStopped);
        // After the run the stop flag is set again and the progress panel is hidden.
        QVERIFY(search->findChild<QWidget*>(QStringLiteral("PicPanPrograss"))->isHidden());

        // Nothing selected: "分析下载" hands over every entry, and the list keeps one row each.
        search->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        QVERIFY(Test::serveUntil([&] { return !search->flowsRunning(); }, milliseconds(60'000)));
        // Three rows from before plus row 1, which the first run skipped; the three already held
        // are not added a second time.
        QCOMPARE(downloads->list()->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(search->harvestList()->cell(i, 2), QStringLiteral("分析完成"));

        // Stop during a long run: the entries not reached keep their status.
        for (int i = 4; i < 3000; ++i)
            search->加入LV1(QStringLiteral("T%1").arg(i), QStringLiteral("https://h/%1").arg(i), QString(),
                            QStringLiteral("pdf"), QString(), QStringLiteral("ss"));
        // The automatic analysis ticks after the stop, while the stopped run unwinds: no run in the run.
        QTimer::singleShot(0, search, [search] {
            // Queued before the trigger below, this runs at the first event processing inside the
            // run: Command5 stops it, then Timer1's timeout is raised by hand so the automatic
            // analysis fires while the stopped run is still unwinding.
            search->findChild<QPushButton*>(QStringLiteral("Command5"))->click();
            QMetaObject::invokeMethod(search->findChild<QTimer*>(QStringLiteral("Timer1")), "timeout");
        });
        search->findChild<QAction*>(QStringLiteral("menu分析未分析项"))->trigger();
        QVERIFY(Test::serveUntil([&] { return !search->flowsRunning(); }, milliseconds(60'000)));
        // Row 2999 is the last of the 3000 rows; its empty status shows the stop came before the
        // run reached it.
        QVERIFY(search->harvestList()->cell(2999, 2).isEmpty());
        QVERIFY(search->AnalysisStopped);

        // Yes is set before the closes below, for any confirmation they ask.
        prompts.answer(PromptAnswer::Yes);
        downloads->close();
        search->close();
    }

    void cancelledFolderDialogChangesNothing()
    {
        SaveSetting(Setting::ExtractSavePathFlag(), QStringLiteral("0")); // ask when analysing
        ScriptedPrompts prompts;
        auto* search = new fWebSearch;
        search->加入LV1(QStringLiteral("T"), QStringLiteral("https://h/t"), QString(), QStringLiteral("pdf"),
                        QString(), QStringLiteral("ss"));
        // The user cancels the save-folder dialog whenever it comes up.
        QTimer user;
        // The dialog runs modally inside the triggered action, so only a repeating timer can reach
        // it; every 10 ms it cancels any save-folder dialog it finds.
        connect(&user, &QTimer::timeout, this, [] {
            if (auto* d = qobject_cast<fSeleFileSavePath*>(QApplication::activeModalWidget()))
                d->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
        });
        user.start(10);
        search->findChild<QAction*>(QStringLiteral("menu全部加入"))->trigger();
        QVERIFY(Test::serveUntil([&] { return !search->flowsRunning(); }, milliseconds(60'000)));
        // With the folder cancelled, the row status stays empty and the download window is never
        // even loaded.
        QCOMPARE(search->harvestList()->cell(0, 2), QString());
        QVERIFY(!IsFormLoaded(QStringLiteral("fFileDownload")));

        auto* box = search->findChild<QCheckBox*>(QStringLiteral("Check3"));
        // After the cancelled run, a click on Check3 must leave it unchecked and Timer1 idle.
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(!search->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        search->close();
    }

    // An analysis asks for a folder only when it will add an entry; one the download list holds
    // already keeps its row and its folder, is counted in the status bar, and a run that added nothing
    // for that reason names the entries.
    void entriesTheDownloadListHoldsAreNamed()
    {
        SaveSetting(Setting::ExtractSavePathFlag(), QStringLiteral("0")); // ask when analysing
        ScriptedPrompts prompts;
        auto* search = new fWebSearch;
        // Counts save-folder dialogs; the checks below expect one per analysis that adds an entry.
        int asked = 0;
        QString folder = dir + QStringLiteral("/first");
        QTimer user;
        // folder is captured by reference, so the reassignment further down changes what the next
        // dialog is given.
        connect(&user, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<fSeleFileSavePath*>(QApplication::activeModalWidget());
            if (!d) return;
            ++asked;
            d->findChild<QComboBox*>(QStringLiteral("Combo1"))->setEditText(folder);
            d->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        });
        user.start(10);
        const auto analyseAll = [&] {
            search->findChild<QAction*>(QStringLiteral("menu全部加入"))->trigger();
            QVERIFY(Test::serveUntil([&] { return !search->flowsRunning(); }, milliseconds(60'000)));
        };
        const auto said = [&] { return Test::control<QLabel>(search, "StatusBar1Panel2")->text(); };
        for (int i = 0; i < 2; ++i)
            search->加入LV1(QStringLiteral("Title %1").arg(i), QStringLiteral("https://h/%1").arg(i),
                            QString(), QStringLiteral("pdf"), QString(), QStringLiteral("ss"));
        analyseAll();
        // Two new entries bring a single dialog: the folder is asked once per run, not once per
        // entry.
        QCOMPARE(asked, 1);
        QCOMPARE(said(), QStringLiteral("分析完成：加入下载列表2项，下载列表中已有0项"));
        auto* downloads = qobject_cast<fFileDownload*>(FindForm(QStringLiteral("fFileDownload")));
        QVERIFY(downloads);
        QCOMPARE(downloads->list()->count(), 2);

        // Everything chosen is there already: no folder, no row, and the entries are named.
        folder = dir + QStringLiteral("/second");
        analyseAll();
        QCOMPARE(asked, 1);
        QCOMPARE(downloads->list()->count(), 2);
        // The held row keeps its first folder, with the slash added, even though a different one
        // would now be typed.
        QCOMPARE(downloads->item(0).TargetFolder(), dir + QStringLiteral("/first/"));
        // The held titles are listed one per line after a blank line.
        QCOMPARE(
            prompts.messages().last(),
            QStringLiteral(
                "下载列表中已有所选的2项，没有加入新的项（它们保留原来的保存路径）：\n\nTitle 0\nTitle 1"));
        QCOMPARE(said(), QStringLiteral("分析完成：加入下载列表0项，下载列表中已有2项"));

        // A new entry beside them: the folder is asked for it, and the others are counted only.
        search->加入LV1(QStringLiteral("Title 2"), QStringLiteral("https://h/2"), QString(),
                        QStringLiteral("pdf"), QString(), QStringLiteral("ss"));
        const qsizetype messages = prompts.messages().size();
        analyseAll();
        // The one new entry brings a dialog, and only it gets the second folder.
        QCOMPARE(asked, 2);
        QCOMPARE(downloads->list()->count(), 3);
        QCOMPARE(downloads->item(2).TargetFolder(), dir + QStringLiteral("/second/"));
        // A run that added something raises no message about the held entries; they show only in
        // the status bar count.
        QCOMPARE(prompts.messages().size(), messages);
        QCOMPARE(said(), QStringLiteral("分析完成：加入下载列表1项，下载列表中已有2项"));

        prompts.answer(PromptAnswer::Yes);
        downloads->close();
        search->close();
    }

    void entriesBecomeWaitingRows()
    {
        auto* search = new fWebSearch;
        // The item fields checked below show the argument order: title, address, page, extension,
        // folder, type.
        search->加入LV1(QStringLiteral("A title:\r\nwith a break"),
                        QStringLiteral("https://h/doi/pdf/10.1080/00207543.2017.1234567?needAccess=true"),
                        QStringLiteral("https://h/results"), QStringLiteral("pdf"), QString(),
                        QStringLiteral("ss"));
        search->加入LV1(QStringLiteral("Own folder"), QStringLiteral("https://h/doi/pdf/2?needAccess=true"),
                        QStringLiteral("https://h/results"), QStringLiteral("pdf"),
                        dir + QStringLiteral("/own/"), QStringLiteral("ss"));
        Globals().SaveFolder = dir + QStringLiteral("/global/"); // at hand-off time, not at extraction
        QVERIFY(!IsFormLoaded(QStringLiteral("fFileDownload")));
        // The first hand-off loads fFileDownload without showing it.
        search->加入下载列表(0);
        search->加入下载列表(1);
        search->加入下载列表(1); // twice: still one row

        auto* downloads = qobject_cast<fFileDownload*>(FindForm(QStringLiteral("fFileDownload")));
        QVERIFY(downloads);
        QVERIFY(downloads->isHidden()); // loaded, not shown
        QCOMPARE(downloads->list()->count(), 2);
        const DownloadItem first = downloads->item(0);
        // The colon and the CR/LF pair are removed from the title to form the base name.
        QCOMPARE(first.BaseName(), QStringLiteral("A titlewith a break"));
        QCOMPARE(first.TargetFolder(), dir + QStringLiteral("/global/"));
        QCOMPARE(first.RefererPage(), QStringLiteral("https://h/results"));
        QCOMPARE(first.Extension(), QStringLiteral("pdf"));
        // Handed-over items start in the Waiting state, so nothing downloads until the window acts
        // on them.
        QCOMPARE(first.state(), Waiting);
        // A row with its own folder keeps it instead of the global one.
        QCOMPARE(downloads->item(1).TargetFolder(), dir + QStringLiteral("/own/"));
        QCOMPARE(search->harvestList()->cell(0, 2), QStringLiteral("分析完成"));
        QCOMPARE(search->harvestList()->cell(1, 2), QStringLiteral("分析完成"));

        // Named after the address.
        Globals().UseOriginalFileName = true;
        // With UseOriginalFileName set the base name comes from the address: 00207543.2017 is its
        // last path segment with the query and the final dot-part dropped.
        search->加入LV1(QStringLiteral("x"),
                        QStringLiteral("https://h/doi/pdf/10.1080/00207543.2017.7654321?needAccess=true"),
                        QString(), QStringLiteral("pdf"), QString(), QStringLiteral("ss"));
        search->加入下载列表(2);
        QCOMPARE(downloads->item(2).BaseName(), QStringLiteral("00207543.2017"));

        // Only web addresses go over, and a page that is no web page is named to no server.
        search->加入LV1(QStringLiteral("Script"), QStringLiteral("javascript:alert(1)?needAccess=true"),
                        QStringLiteral("https://h/results"), QStringLiteral("pdf"), QString(),
                        QStringLiteral("ss"));
        search->加入LV1(QStringLiteral("Local"), QStringLiteral("file:///etc/passwd?needAccess=true"),
                        QStringLiteral("https://h/results"), QStringLiteral("pdf"), QString(),
                        QStringLiteral("ss"));
        search->加入LV1(QStringLiteral("From a saved page"),
                        QStringLiteral("https://h/doi/pdf/3?needAccess=true"),
                        QStringLiteral("file:///home/someone/results.htm"), QStringLiteral("pdf"), QString(),
                        QStringLiteral("ss"));
        // Rows 3 and 4 are refused and marked 分析失败; only row 5 goes over.
        for (int row = 3; row < 6; ++row)
            search->加入下载列表(row);
        QCOMPARE(search->harvestList()->cell(3, 2), QStringLiteral("分析失败"));
        QCOMPARE(search->harvestList()->cell(4, 2), QStringLiteral("分析失败"));
        // Three earlier rows plus row 5.
        QCOMPARE(downloads->list()->count(), 4);
        QCOMPARE(downloads->item(3).AddressList(), QStringLiteral("https://h/doi/pdf/3?needAccess=true"));
        // The file: page is not passed on as the referer, so the row gets an empty one.
        QCOMPARE(downloads->item(3).RefererPage(), QString());

        // 显示下载窗口 shows the window that the hand-off left hidden.
        search->显示下载窗口();
        QVERIFY(downloads->isVisible());
        ScriptedPrompts prompts;
        // Yes is set ahead of the closes, for any confirmation they ask.
        prompts.answer(PromptAnswer::Yes);
        downloads->close();
        search->close();
    }
};

LUNOVEX_TEST_MAIN(HandOffTest)
#include "tst_handoff.moc"
