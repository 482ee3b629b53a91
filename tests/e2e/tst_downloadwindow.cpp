#include "app/Forms.h"
#include "app/Globals.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "support/FixtureServer.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "userfiles/FileGate.h"
#include "widgets/ReportList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

using namespace Lunovex;
using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::RecordingShell;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace {

QString panel(QWidget* window, int n)
{
    return control<QLabel>(window, QStringLiteral("StatusBar1Panel%1").arg(n).toLatin1().constData())->text();
}

} // namespace

class DownloadWindowTest : public QObject
{
    Q_OBJECT

    QString dir;

private slots:
    void init()
    {
        ResetGlobals();
        dir = Test::freshFolder(QStringLiteral("window")) + QLatin1Char('/');
    }

    void firstOpenWithoutSettings()
    {
        QPointer<fFileDownload> w = new fFileDownload;
        QCOMPARE(w->windowTitle(), QStringLiteral("文件下载-Marlow & Vance 文献下载器"));
        QVERIFY(w->windowState() & Qt::WindowMaximized);
        QCOMPARE(control<QLabel>(w, "Label7")->text(), QStringLiteral("下载方式：2"));
        QVERIFY(control<QComboBox>(w, "Combo1")->isEnabled());
        QCOMPARE(control<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("3"));
        QVERIFY(control<QRadioButton>(w, "Option3")->isChecked());
        QCOMPARE(control<QComboBox>(w, "Combo2")->currentText(), QStringLiteral("0"));
        QCOMPARE(control<QComboBox>(w, "Combo2")->count(), 601);
        QCOMPARE(control<QComboBox>(w, "Combo4")->currentText(), QStringLiteral("出错项"));
        QCOMPARE(control<QLabel>(w, "Label5")->text(), QStringLiteral("两个文件下载间隔：        秒"));
        for (const char* box : {"Check3", "Check4", "Check5", "Check6"})
            QVERIFY(!control<QCheckBox>(w, box)->isChecked());
        QCOMPARE(control<QPushButton>(w, "Command4")->text(), QStringLiteral("开始下载"));
        QCOMPARE(control<QPushButton>(w, "Command31")->text(), QStringLiteral("停止下载"));
        QVERIFY(control<QTimer>(w, "Timer1")->isActive());
        QVERIFY(!control<QTimer>(w, "Timer_Down")->isActive());
        QCOMPARE(Globals().MaxFileSizeMB, 10.0);

        ReportList* list = w->list();
        // The columns shown (the row also carries its harvested title and article address unseen).
        QStringList captions;
        for (int c = 0; c < list->columnCount(); ++c)
            if (!list->isColumnHidden(c)) captions.append(list->columnCaption(c));
        QCOMPARE(captions, (QStringList{"名称", "类型", "文件大小", "已下载数", "百分比", "保存路径"}));
        // The name and the folder share the width the other columns leave, the name the larger part.
        w->show();
        const auto columnsWidth = [list] {
            int total = 0;
            for (int c = 0; c < list->columnCount(); ++c)
                if (!list->isColumnHidden(c)) total += list->columnWidth(c);
            return total;
        };
        QTRY_COMPARE_WITH_TIMEOUT(columnsWidth(), list->viewport()->width(), 20'000);
        QVERIFY(list->columnWidth(0) > list->columnWidth(5));

        // An empty list.
        QVERIFY(w->检测是否下载列表完毕());
        QCOMPARE(w->统计未下载项数目(), 0);
        w->UpdateStatusCounts();
        QCOMPARE(panel(w, 4), QStringLiteral("总数:0 正在下载:0 等待:0 已完成:0 失败:0"));
        w->close(); // nothing to ask
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 20'000);
        QCOMPARE(GetSetting(Setting::DuplicateNamePolicy()), QStringLiteral("重命名"));
        QCOMPARE(GetSetting(Setting::DownloadMethod()), QStringLiteral("2"));
        QCOMPARE(GetSetting(Setting::ThreadCountIndex()), QStringLiteral("2"));
    }

    // The counts are the status bar's news: in the window's usual width they show whole, finished and
    // failed included, for lists of thousands of rows, cut neither to "…" nor widening the window.
    void theCountsShowWhole()
    {
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        w->showNormal();
        w->setWindowState(Qt::WindowNoState);
        w->resize(1000, 660);
        for (int i = 0; i < 1234; ++i)
            w->AddDownloadItem(QStringLiteral("https://h/%1.pdf").arg(i), QString::number(i),
                               QStringLiteral("pdf"), dir, QString());
        w->UpdateStatusCounts();
        const QSize before = w->size();
        auto* counts = control<QLabel>(w, "StatusBar1Panel4");
        // The bar makes room for the counts' new text, and paints the panel.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        w->grab();
        QCOMPARE(w->size(), before);
        QVERIFY2(counts->toolTip().isEmpty(), qPrintable(QStringLiteral("cut: ") + counts->text()));
        prompts.answer(PromptAnswer::Yes); // the rows wait
        w->close();
    }

    // The first start's maximised window is maximised on the screen too (the login panel's browser,
    // set up while the window waited, once made the window anew without it). Needs a window manager:
    // LUNOVEX_TEST_DISPLAY.
    void firstOpenIsMaximisedOnTheScreen()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display with a window manager (LUNOVEX_TEST_DISPLAY)");
        QWidget searching; // the window it is opened from
        searching.show();
        QVERIFY(QTest::qWaitForWindowExposed(&searching));
        QPointer<fFileDownload> w = new fFileDownload;
        QVERIFY(Test::shownMaximisedOnTheScreen(w));
        w->close();
    }

    void storedOptionsAndTheMethodSwitch()
    {
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral(" 跳过 "));
        SaveSetting(Setting::MaxFileSize(), QStringLiteral("25"));
        auto* w = new fFileDownload;
        QCOMPARE(control<QLabel>(w, "Label7")->text(), QStringLiteral("下载方式：1"));
        QVERIFY(!control<QComboBox>(w, "Combo1")->isEnabled());
        QCOMPARE(control<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("1"));
        QVERIFY(control<QRadioButton>(w, "Option1")->isChecked());
        QCOMPARE(Globals().MaxFileSizeMB, 25.0);

        control<QPushButton>(w, "Command26")->click();
        QCOMPARE(Globals().DownloadMethod, 2);
        QCOMPARE(control<QLabel>(w, "Label7")->text(), QStringLiteral("下载方式：2"));
        QVERIFY(control<QComboBox>(w, "Combo1")->isEnabled());
        QCOMPARE(control<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("1"));
        control<QPushButton>(w, "Command26")->click();
        QCOMPARE(Globals().DownloadMethod, 1);
        control<QRadioButton>(w, "Option2")->setChecked(true);
        w->close();
        QCOMPARE(GetSetting(Setting::DownloadMethod()), QStringLiteral("1"));
        QCOMPARE(GetSetting(Setting::ThreadCountIndex()), QStringLiteral("0"));
        QCOMPARE(GetSetting(Setting::DuplicateNamePolicy()), QStringLiteral("覆盖"));
    }

    void rowsQueriesAndCounts()
    {
        Globals().SaveFolder = dir;
        auto* w = new fFileDownload;
        QVERIFY(w->AddDownloadItem(QStringLiteral("https://h/a.pdf"), QStringLiteral("A"),
                                   QStringLiteral("pdf"), QString(), QStringLiteral("https://h/results")));
        QVERIFY(w->AddDownloadItem(QStringLiteral("https://h/b.pdf"), QStringLiteral("B"),
                                   QStringLiteral("pdf"), QStringLiteral("/elsewhere/"), QString()));
        QVERIFY(!w->AddDownloadItem(QStringLiteral("https://h/a.pdf"), QStringLiteral("other"),
                                    QStringLiteral("htm"), QString(), QString()));
        QVERIFY(
            !w->AddDownloadItem(QString(), QStringLiteral("no address"), QString(), QString(), QString()));
        QCOMPARE(w->list()->count(), 2);
        const DownloadItem a = w->item(0);
        QCOMPARE(a.BaseName(), QStringLiteral("A"));
        QCOMPARE(a.TargetFolder(), dir); // the global save folder
        QCOMPARE(a.RefererPage(), QStringLiteral("https://h/results"));
        QCOMPARE(a.state(), Waiting);
        QCOMPARE(w->item(1).TargetFolder(), QStringLiteral("/elsewhere/"));

        QVERIFY(!w->检测是否下载列表完毕());
        QCOMPARE(w->统计未下载项数目(), 2);
        w->item(1).setSizeText(QStringLiteral("等待重新下载"));
        QCOMPARE(w->统计未下载项数目(), 1);
        w->item(1).setState(Failed);
        w->item(0).setExtension(QStringLiteral("HTML"));
        QCOMPARE(w->CountProblemItems(), 2);
        w->UpdateStatusCounts();
        QCOMPARE(panel(w, 4), QStringLiteral("总数:2 正在下载:0 等待:1 已完成:0 失败:1"));

        // Rows still waiting: closing asks, and No keeps the window.
        ScriptedPrompts prompts;
        prompts.answer(PromptAnswer::No);
        QVERIFY(!w->close());
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("正在下载文件或者下载没有完成，要强制关闭窗口吗？")});
        QCOMPARE(prompts.records().first().icon, PromptIcon::Question);
        QVERIFY(IsFormLoaded(QStringLiteral("fFileDownload")));
        prompts.answer(PromptAnswer::Yes);
        QVERIFY(w->close());
        QVERIFY(!IsFormLoaded(QStringLiteral("fFileDownload")));
    }

    void clicksOnRows()
    {
        auto* w = new fFileDownload;
        w->show();
        w->AddDownloadItem(QStringLiteral("https://h/done.pdf"), QStringLiteral("done"),
                           QStringLiteral("pdf"), dir, QString());
        w->AddDownloadItem(QStringLiteral("https://h/bad.pdf"), QStringLiteral("bad"), QStringLiteral("pdf"),
                           dir, QString());
        w->item(0).setState(Finished);
        w->item(0).setSizeText(QStringLiteral("10"));
        w->item(0).setReceivedText(QStringLiteral("10"));
        w->item(0).setProgressText(QStringLiteral("100%"));
        w->item(1).setState(Failed);
        w->item(1).setSizeText(QStringLiteral("下载失败"));
        // The row's own file, put in place by a fetch before; the fetch since failed.
        w->item(1).setOwnFileMark(FileMark(Test::writeFile(dir + QStringLiteral("bad.pdf"))));

        ScriptedPrompts prompts;
        RecordingShell shell;
        ReportList* list = w->list();
        // A finished row whose file is gone.
        list->setCurrentRow(0);
        list->setSelected(0, true);
        emit list->rowDoubleClicked(0);
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("文件不存在！")});
        QCOMPARE(w->item(0).state(), Finished);
        // With its file there it opens.
        QFile done(dir + QStringLiteral("done.pdf"));
        QVERIFY(done.open(QIODevice::WriteOnly));
        done.close();
        emit list->rowDoubleClicked(0);
        QCOMPARE(shell.calls, QStringList{QStringLiteral("openFile ") + dir + QStringLiteral("done.pdf")});
        emit list->rowClicked(0);
        QCOMPARE(panel(w, 2), dir + QStringLiteral("done.pdf"));

        // A failed row waits again; the file at its place stays until a whole new one replaces it.
        list->setSelected(0, false);
        list->setCurrentRow(1);
        list->setSelected(1, true);
        emit list->rowDoubleClicked(1);
        QVERIFY(QFile::exists(dir + QStringLiteral("bad.pdf")));
        QCOMPARE(w->item(1).EarlierFile(), dir + QStringLiteral("bad.pdf"));
        QCOMPARE(w->item(1).state(), Waiting);
        QCOMPARE(w->item(1).SizeText(), QString());
        QCOMPARE(w->统计未下载项数目(), 1); // queued again
        emit list->rowClicked(1);
        QCOMPARE(panel(w, 2), dir + QStringLiteral("bad.pdf")); // a click names the file that is there

        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // Status panel 4 counts the rows being fetched as they are: one under method one, as many as
    // there are slots under method two. The server holds every body after its first bytes, so the
    // rows stay in their transfers for as long as the test looks. The counts follow the rows, not
    // the supervision tick (here an hour): a tick in step with the scheduler's would always find
    // the quick transfers it started over.
    void panelFourCountsTheRowsBeingFetched_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("fetching");
        QTest::newRow("method 1") << 1 << 1;
        QTest::newRow("method 2, three slots") << 2 << 3;
    }
    void panelFourCountsTheRowsBeingFetched()
    {
        QFETCH(int, method);
        QFETCH(int, fetching);
        FixtureServer server;
        QVERIFY(server.start());
        Route held = Route::pdf(50'000);
        held.stallAfter = 1000;
        server.route(QStringLiteral("/held.pdf"), held);
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        ScriptedPrompts prompts;
        const Timing timing = Timing::current();
        const auto restore = qScopeGuard([timing] { Timing::current() = timing; });
        Timing::current().supervisionTick = std::chrono::hours(1);
        auto* w = new fFileDownload;
        if (method == 2) control<QComboBox>(w, "Combo1")->setCurrentText(QStringLiteral("3"));
        for (int i = 0; i < 5; ++i)
            w->AddDownloadItem(server.url(QStringLiteral("/held.pdf?%1").arg(i)),
                               QStringLiteral("held%1").arg(i), QStringLiteral("pdf"), dir, QString());
        w->StartDownloads();
        const auto downloading = [w] {
            int rows = 0;
            for (int row = 0; row < w->list()->count(); ++row)
                rows += w->item(row).state() == Downloading;
            return rows;
        };
        QTRY_COMPARE_WITH_TIMEOUT(downloading(), fetching, 20'000);
        QTRY_COMPARE_WITH_TIMEOUT(
            panel(w, 4),
            QStringLiteral("总数:5 正在下载:%1 等待:%2 已完成:0 失败:0").arg(fetching).arg(5 - fetching),
            20'000);
        QCOMPARE(downloading(), fetching);
        w->StopDownloads();
        QTRY_COMPARE_WITH_TIMEOUT(
            panel(w, 4),
            QStringLiteral("总数:5 正在下载:0 等待:%1 已完成:0 失败:%2").arg(5 - fetching).arg(fetching),
            20'000);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // Panel 4 follows the list between runs too: rows failed, removed, or the list cleared (the
    // supervision tick, here an hour, does not come).
    void panelFourFollowsTheRowsBetweenRuns()
    {
        ScriptedPrompts prompts;
        const Timing timing = Timing::current();
        const auto restore = qScopeGuard([timing] { Timing::current() = timing; });
        Timing::current().supervisionTick = std::chrono::hours(1);
        auto* w = new fFileDownload;
        for (int i = 0; i < 4; ++i)
            w->AddDownloadItem(QStringLiteral("https://h/%1.pdf").arg(i), QString::number(i),
                               QStringLiteral("pdf"), dir, QString());
        QTRY_COMPARE(panel(w, 4), QStringLiteral("总数:4 正在下载:0 等待:4 已完成:0 失败:0"));
        w->list()->setSelected(0, true);
        w->list()->setSelected(1, true);
        control<QAction>(w, "menu取消下载选中项")->trigger();
        QTRY_COMPARE(panel(w, 4), QStringLiteral("总数:4 正在下载:0 等待:2 已完成:0 失败:2"));
        control<QAction>(w, "menu清除全部出错项")->trigger();
        QTRY_COMPARE(panel(w, 4), QStringLiteral("总数:2 正在下载:0 等待:2 已完成:0 失败:0"));
        prompts.answer(PromptAnswer::Yes);
        control<QAction>(w, "menu清空")->trigger();
        QTRY_COMPARE(panel(w, 4), QStringLiteral("总数:0 正在下载:0 等待:0 已完成:0 失败:0"));
        w->close();
    }

    void placementComesBack()
    {
        auto* w = new fFileDownload;
        w->showNormal();
        w->setWindowState(Qt::WindowNoState);
        // A place that fits the (offscreen) screen comes back as it was.
        const QRect area = w->screen()->availableGeometry();
        const QSize size(std::min(700, area.width() - 60), std::min(500, area.height() - 60));
        w->move(area.topLeft() + QPoint(30, 40));
        w->resize(size);
        const QSize closedAt = w->size(); // no smaller than the window's least size
        w->close();
        auto* again = new fFileDownload;
        QVERIFY(!(again->windowState() & Qt::WindowMaximized));
        QCOMPARE(again->size(), closedAt);
        QCOMPARE(again->pos(), area.topLeft() + QPoint(30, 40));
        again->close();
    }
};

LUNOVEX_TEST_MAIN(DownloadWindowTest)
#include "tst_downloadwindow.moc"
