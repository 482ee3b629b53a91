#include "app/Globals.h"
#include "app/Settings.h"
#include "download/InetTransfer.h"
#include "download/fFileDownload.h"
#include "flow/Wait.h"
#include "net/Inet.h"
#include "platform/Clock.h"
#include "platform/SoundOutput.h"
#include "support/FixtureServer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "userfiles/FileGate.h"
#include "util/Product.h"
#include "widgets/ReportList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>

using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

// A PDF that takes about two seconds, so that a test can act while it comes in.
Route slowPdf()
{
    Route r = Route::pdf(400000);
    r.throttleBytes = 4096;
    r.throttleMs = 20;
    return r;
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

struct Expect
{
    ItemState state;
    QString size, received, progress;
};

} // namespace

// Method one row by row against the fixture server, and a whole run through the window.
class MethodOneTest : public QObject
{
    Q_OBJECT

    static Task<> waitsForEver() { co_await sleepFor(milliseconds(600'000)); }

    FixtureServer server;
    QString dir;
    fFileDownload* w = nullptr;
    QStringList sounds;
    ScriptedPrompts* prompts = nullptr;

    // Adds a row for the path and runs the scheduler until the list is finished.
    DownloadItem download(const QString& path, const QString& name, const QString& referer = {})
    {
        w->AddDownloadItem(server.url(path), name, QStringLiteral("pdf"), dir, referer);
        const DownloadItem it = w->item(w->list()->count() - 1);
        w->StartDownloads();
        const bool done = Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                           milliseconds(20000));
        if (!done) qWarning("the run did not finish");
        return it;
    }

    static void check(const DownloadItem& it, const Expect& e)
    {
        QCOMPARE(it.state(), e.state);
        QCOMPARE(it.SizeText(), e.size);
        QCOMPARE(it.ReceivedText(), e.received);
        QCOMPARE(it.ProgressText(), e.progress);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        Timing& t = Timing::current();
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.chunkWait = milliseconds(30);
        t.transferStall = milliseconds(700);
        t.headerWait = milliseconds(3000);
        SoundOutput::setTestListener(
            [this](const QString& path) { sounds.append(QFileInfo(path).fileName()); });
    }

    void init()
    {
        ResetGlobals();
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("1"));
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral("重命名"));
        dir = Test::freshFolder(QStringLiteral("m1")) + QLatin1Char('/');
        prompts = new ScriptedPrompts;
        w = new fFileDownload;
        sounds.clear();
    }

    void cleanup()
    {
        prompts->answer(PromptAnswer::Yes);
        w->close();
        delete prompts;
    }

    // Between two files the interval's seconds left count down in the status bar, as the
    // publisher's pause does, and go once the next file starts.
    void intervalCountsDown()
    {
        double now = 1000;
        Clock::setTestSource([&] { return now; });
        server.route(QStringLiteral("/i1.pdf"), Route::pdf(3000));
        server.route(QStringLiteral("/i2.pdf"), Route::pdf(3000));
        control<QComboBox>(w, "Combo2")->setCurrentText(QStringLiteral("3"));
        w->AddDownloadItem(server.url(QStringLiteral("/i1.pdf")), QStringLiteral("i1"), QStringLiteral("pdf"),
                           dir, {});
        w->AddDownloadItem(server.url(QStringLiteral("/i2.pdf")), QStringLiteral("i2"), QStringLiteral("pdf"),
                           dir, {});
        w->StartDownloads();
        QTRY_COMPARE_WITH_TIMEOUT(w->item(0).state(), Finished, 20'000);
        auto* panel = control<QLabel>(w, "StatusBar1Panel2");
        now += 0.5;
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QStringLiteral("3秒后下载下一个文件"), 20'000);
        QCOMPARE(w->item(1).state(), Waiting);
        now += 1.0;
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QStringLiteral("2秒后下载下一个文件"), 20'000);
        now += 2.0;
        QTRY_COMPARE_WITH_TIMEOUT(w->item(1).state(), Finished, 20'000);
        QVERIFY(!panel->text().contains(QStringLiteral("秒后下载下一个文件")));
        Clock::setTestSource({});
    }

    // A countdown goes with what it counts: "停止下载" during the interval takes it away at once.
    void intervalCountdownEndsWithTheStop()
    {
        double now = 1000;
        Clock::setTestSource([&] { return now; });
        for (const char* name : {"s1", "s2"}) {
            const QString path = QStringLiteral("/%1.pdf").arg(QLatin1String(name));
            server.route(path, Route::pdf(3000));
            w->AddDownloadItem(server.url(path), QLatin1String(name), QStringLiteral("pdf"), dir, {});
        }
        control<QComboBox>(w, "Combo2")->setCurrentText(QStringLiteral("3"));
        w->StartDownloads();
        QTRY_COMPARE_WITH_TIMEOUT(w->item(0).state(), Finished, 20'000);
        auto* panel = control<QLabel>(w, "StatusBar1Panel2");
        now += 0.5;
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QStringLiteral("3秒后下载下一个文件"), 20'000);
        control<QPushButton>(w, "Command31")->click();
        QCOMPARE(panel->text(), QString());
        now += 5.0;
        Test::serveFor(milliseconds(300));
        QCOMPARE(panel->text(), QString());
        QCOMPARE(w->item(1).state(), Waiting);
        Clock::setTestSource({});
    }

    void connectionSettings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("protocol");
        QTest::newRow("port in the address") << "http://host:8080/doc.pdf" << 8080 << int(Inet::icHTTP);
        QTest::newRow("https") << "https://host/doc.pdf" << 443 << int(Inet::icHTTPS);
        QTest::newRow("plain http") << "http://host/doc.pdf" << 80 << int(Inet::icHTTP);
        QTest::newRow("port not numeric") << "http://host:abc/doc.pdf" << 80 << int(Inet::icHTTP);
        QTest::newRow("no path") << "http://host:81" << 80 << int(Inet::icHTTP);
    }
    void connectionSettings()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(int, protocol);
        w->configureConnection(address);
        QCOMPARE(w->Inet1->RemotePort, port);
        QCOMPARE(w->Inet1->Protocol, protocol);
        QCOMPARE(w->Inet1->AccessType, int(Inet::icUseDefault));

        Globals().ProxyEnabled = 1;
        Globals().ProxyAddress = QStringLiteral("proxy.example.org");
        Globals().ProxyPort = QStringLiteral("3128");
        w->configureConnection(QStringLiteral("http://host/doc.pdf"));
        QCOMPARE(w->Inet1->AccessType, int(Inet::icNamedProxy));
        QCOMPARE(w->Inet1->Proxy, QStringLiteral("proxy.example.org:3128"));
        QCOMPARE(w->Inet1->RemotePort, 3128);

        // Turned off again before the next row: the control goes the system's way again.
        Globals().ProxyEnabled = 0;
        w->configureConnection(address);
        QCOMPARE(w->Inet1->AccessType, int(Inet::icUseDefault));
        QVERIFY(w->Inet1->Proxy.isEmpty());
        QCOMPARE(w->Inet1->RemotePort, port);
    }

    void completeWithAnnouncedLength()
    {
        server.route(QStringLiteral("/ok.pdf"), Route::pdf(5000));
        const DownloadItem it = download(QStringLiteral("/ok.pdf"), QStringLiteral("Cells: a study?"));
        check(it, {Finished, "5000", "5000", "100%"});
        QCOMPARE(it.BaseName(), QStringLiteral("Cells a study"));
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("Cells a study.pdf")});
        QCOMPARE(QFileInfo(dir + QStringLiteral("Cells a study.pdf")).size(), 5000);
        // No referring page: the address's site root.
        QCOMPARE(server.requestsFor(QStringLiteral("/ok.pdf")).last().headers.value("referer"),
                 server.url(QString()).toLatin1());
        QCOMPARE(control<QLabel>(w, "StatusBar1Panel2")->text(), QStringLiteral("完成下载:Cells a study"));
        QCOMPARE(control<QLabel>(w, "StatusBar1Panel3")->text(),
                 QStringLiteral("12 该请求已经完成，并且所有数据均已接收到。"));
    }

    void completeWithoutLength_data()
    {
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("200 OK") << QByteArray("OK");
        QTest::newRow("200 ok in lower case") << QByteArray("ok");
    }
    void completeWithoutLength()
    {
        QFETCH(QByteArray, reason);
        Route r = Route::pdf(9000);
        r.chunked = true;
        r.reason = reason;
        const QString path = QStringLiteral("/nolength-%1.pdf").arg(QString::fromLatin1(reason));
        server.route(path, r);
        const DownloadItem it = download(path, QStringLiteral("n"), QStringLiteral("http://h/results?q=words"));
        check(it, {Finished, "9000", "9000", "100%"});
        // The result page is on another host: its origin only.
        QCOMPARE(server.requestsFor(path).last().headers.value("referer"), QByteArray("http://h/"));
        QCOMPARE(server.requestsFor(path).size(), 1); // no fallback
    }

    void announcedLengthOverTheLimit()
    {
        server.route(QStringLiteral("/big.pdf"), Route::pdf(11534336));
        const DownloadItem it = download(QStringLiteral("/big.pdf"), QStringLiteral("big"));
        check(it, {Finished, "", "", "大文件，跳过"});
        QVERIFY(filesIn(dir).isEmpty());
    }

    void receivedSizeOverTheLimit()
    {
        Globals().MaxFileSizeMB = 0.01;
        Route r = Route::pdf(100000);
        r.chunked = true;
        server.route(QStringLiteral("/growing.pdf"), r);
        const DownloadItem it = download(QStringLiteral("/growing.pdf"), QStringLiteral("growing"));
        QCOMPARE(it.state(), Finished);
        QCOMPARE(it.SizeText(), QStringLiteral("未知"));
        QCOMPARE(it.ProgressText(), QStringLiteral("大文件，跳过"));
        QVERIFY(it.ReceivedText().toInt() > 10485);
        // The part is not the article: left under its name it would pass for the file ("跳过").
        QVERIFY(filesIn(dir).isEmpty());
    }

    void noHeaderBlock()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("http://127.0.0.1:%1/x.pdf").arg(closed.serverPort());
        closed.close();
        w->AddDownloadItem(address, QStringLiteral("x"), QStringLiteral("pdf"), dir, QString());
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(30'000)));
        check(w->item(0), {Failed, "", "", "拒绝连接"});
        QVERIFY(filesIn(dir).isEmpty());
    }

    void stallFailsAndDeletes()
    {
        Route r = Route::pdf(100000);
        r.stallAfter = 4096;
        server.route(QStringLiteral("/stall.pdf"), r);
        const DownloadItem it = download(QStringLiteral("/stall.pdf"), QStringLiteral("stall"));
        check(it, {Failed, "下载失败", "4096", "超时"});
        QVERIFY(filesIn(dir).isEmpty());
    }

    void connectionClosedEarlyFailsAtOnce_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("announced length") << false;
    }
    void connectionClosedEarlyFailsAtOnce()
    {
        QFETCH(bool, chunked);
        Timing::current().transferStall = milliseconds(60'000); // must not be what ends it
        Route r = Route::pdf(100000);
        r.chunked = chunked;
        r.closeAfter = 6000;
        server.route(QStringLiteral("/cut.pdf"), r);
        QElapsedTimer timer;
        timer.start();
        const DownloadItem it = download(QStringLiteral("/cut.pdf"), QStringLiteral("cut"));
        Timing::current().transferStall = milliseconds(700);
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(it.state(), Failed);
        QCOMPARE(it.SizeText(), QStringLiteral("下载失败"));
        QVERIFY(filesIn(dir).isEmpty());
    }

    void stopDuringTheTransfer()
    {
        server.route(QStringLiteral("/slow.pdf"), slowPdf());
        w->AddDownloadItem(server.url(QStringLiteral("/slow.pdf")), QStringLiteral("slow"),
                           QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        // The transfer runs inside the scheduling tick, so the stop must come as an event, as a
        // click of the user's would.
        // The body comes beside its name, which stays free, and the row says what it made.
        bool partialSeen = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (it.ReceivedText().toInt() > 8000 && !partialSeen) {
                const QStringList files = filesIn(dir);
                partialSeen = files.size() == 1 && files[0].startsWith(QLatin1String("slow.pdf.")) &&
                              it.MadeFiles() == QStringList{MadeFileEntry(dir + files[0])};
                control<QPushButton>(w, "Command31")->click();
            }
        });
        user.start(10);
        control<QPushButton>(w, "Command4")->click();
        Test::serveUntil([&] { return it.SizeText() == QStringLiteral("下载取消"); }, milliseconds(30'000));
        QCOMPARE(it.SizeText(), QStringLiteral("下载取消"));
        QVERIFY(partialSeen);
        QCOMPARE(it.state(), Failed);
        QVERIFY(it.ProgressText().endsWith(QLatin1Char('%')));
        QVERIFY(filesIn(dir).isEmpty());
        QVERIFY(it.MadeFiles().isEmpty());
        QVERIFY(!w->DownloadBusy());
    }

    // A stop that comes after the whole body had come, before its transfer saw the end: the stop has
    // the last word, and the transfer's end writes neither "100%" nor an error into the stopped row.
    void aStopBeforeTheTransferSawItsEndHasTheLastWord_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("shown"); // the length "文件大小" showed, 0: "未知"
        QTest::addColumn<QString>("progress");
        QTest::newRow("complete, with a length") << int(TransferOutcome::Complete) << qint64(5000) << "100%";
        QTest::newRow("complete, without one") << int(TransferOutcome::Complete) << qint64(0) << "";
        QTest::newRow("fetched whole") << int(TransferOutcome::CompleteByFallback) << qint64(0) << "";
    }
    void aStopBeforeTheTransferSawItsEndHasTheLastWord()
    {
        QFETCH(int, outcome);
        QFETCH(qint64, shown);
        QFETCH(QString, progress);
        w->AddDownloadItem(server.url(QStringLiteral("/late-stop.pdf")), QStringLiteral("late"),
                           QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        it.setState(Downloading);
        if (shown > 0)
            it.setSizeText(QString::number(shown));
        else
            it.setSizeWord(RowWord::UnknownSize);
        it.setReceivedText(QStringLiteral("5000"));
        it.setProgressText(progress);
        w->StopDownloads();
        QCOMPARE(it.state(), Failed);
        const QString stopped = it.ProgressText();
        QVERIFY(stopped != QStringLiteral("100%"));

        TransferResult result;
        result.outcome = TransferOutcome(outcome);
        result.shown = shown;
        result.announced = shown;
        result.received = 5000;
        result.status = 200;
        w->showOutcome(it, result);
        QCOMPARE(it.state(), Failed);
        QCOMPARE(it.ProgressText(), stopped);
        QCOMPARE(it.FailureReason(), QString());
    }

    // A body that is gone when its row ends (taken by another program meanwhile) fails the row:
    // nothing ends "100%" without its file.
    void aFileGoneBeforeItsEndFailsItsRow()
    {
        server.route(QStringLiteral("/vanish.pdf"), slowPdf());
        w->AddDownloadItem(server.url(QStringLiteral("/vanish.pdf")), QStringLiteral("vanish"),
                           QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        bool removed = false;
        QTimer other;
        connect(&other, &QTimer::timeout, this, [&] {
            if (!removed && it.ReceivedText().toInt() > 8000 && filesIn(dir).size() == 1)
                removed = QFile::remove(dir + filesIn(dir).first());
        });
        other.start(10);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        QVERIFY(removed);
        QCOMPARE(it.state(), Failed);
        QCOMPARE(it.ProgressText(), QStringLiteral("不存在"));
        QCOMPARE(it.FailureReason(), QStringLiteral("下载完的文件不见了（已被删除或移走）"));
        QVERIFY(filesIn(dir).isEmpty());
    }

    // While a run goes on the title says how far it has come; afterwards it is the window's own.
    // A row that brought a web page counts as no whole file: it shows in the problem colour, and
    // the title counts only rows that ended as their file.
    void titleShowsTheRunsProgress()
    {
        server.route(QStringLiteral("/first.pdf"), Route::pdf(3000));
        server.route(QStringLiteral("/signin.pdf"),
                     Route::html("<html><head><title>Sign in</title></head></html>"));
        server.route(QStringLiteral("/second.pdf"), slowPdf());
        w->AddDownloadItem(server.url(QStringLiteral("/first.pdf")), QStringLiteral("first"),
                           QStringLiteral("pdf"), dir, QString());
        w->AddDownloadItem(server.url(QStringLiteral("/signin.pdf")), QStringLiteral("signin"),
                           QStringLiteral("pdf"), dir, QString());
        w->AddDownloadItem(server.url(QStringLiteral("/second.pdf")), QStringLiteral("second"),
                           QStringLiteral("pdf"), dir, QString());
        const QString caption = Product::windowCaption(QStringLiteral("文件下载"));
        QString during;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (w->item(2).ReceivedText().toInt() > 4000 && during.isEmpty()) {
                w->UpdateStatusCounts();
                during = w->windowTitle();
                control<QPushButton>(w, "Command31")->click();
            }
        });
        user.start(10);
        w->StartDownloads();
        QVERIFY(
            Test::serveUntil([&] { return !during.isEmpty() && !w->DownloadBusy(); }, milliseconds(30'000)));
        QCOMPARE(during, QStringLiteral("已完成1/3 - ") + caption);
        w->UpdateStatusCounts();
        QCOMPARE(w->windowTitle(), caption);

        const QAbstractItemModel* rows = w->list()->model();
        // The sign-in page is no article: it counts as failed, and leaves nothing in the folder.
        QCOMPARE(w->item(1).state(), Failed);
        QCOMPARE(w->item(1).Extension(), QStringLiteral("htm"));
        QVERIFY(!QFile::exists(dir + QStringLiteral("signin.htm")));
        QCOMPARE(control<QLabel>(w, "StatusBar1Panel4")->text(),
                 QStringLiteral("总数:3 正在下载:0 等待:0 已完成:1 失败:2"));
        QVERIFY(rows->index(1, 0).data(Qt::ForegroundRole).isValid());  // the problem colour
        QVERIFY(!rows->index(0, 0).data(Qt::ForegroundRole).isValid()); // a whole PDF as any row
    }

    // With "自动登录" off, a sign-in page says that a login is needed and where, on its row and in
    // the status bar whichever row is selected; an error page is a web page as before.
    void signInPageAsksForALogin()
    {
        server.route(
            QStringLiteral("/no-such-article.pdf"),
            Route::html("<html><head><title>Error</title></head><body>No such article</body></html>"));
        server.route(QStringLiteral("/lapsed.pdf"),
                     Route::html("<html><head><title>Sign in</title></head><body><form><input name=user>"
                                 "<input type='password' name=pw></form></body></html>"));
        for (const char* name : {"no-such-article", "lapsed"})
            w->AddDownloadItem(server.url(QStringLiteral("/%1.pdf").arg(QLatin1String(name))),
                               QLatin1String(name), QStringLiteral("pdf"), dir, QString());
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->item(0).state() == Failed && w->item(1).state() == Failed; },
                                 milliseconds(30'000)));
        const QString host = QUrl(server.url(QStringLiteral("/lapsed.pdf"))).host();
        const QString login =
            host + QStringLiteral(" 送来的是登录页：需要登录。请在“网页登录”中登录后重新下载");
        QCOMPARE(w->item(0).FailureReason(),
                 host + QStringLiteral(" 送来的是网页（登录页或出错页），不是所要的文件"));
        QCOMPARE(w->item(1).FailureReason(), login);
        QCOMPARE(control<QLabel>(w, "StatusBar1Panel3")->text(), login);
        // Status panel 2 says the row ended failed, not that it completed.
        auto* ended = control<QLabel>(w, "StatusBar1Panel2");
        QVERIFY2(Test::serveUntil([&] { return ended->text() == QStringLiteral("下载失败:lapsed"); },
                                  milliseconds(10'000)),
                 qPrintable(ended->text()));
    }

    void closingDuringATransferWaitsForIt()
    {
        server.route(QStringLiteral("/closing.pdf"), slowPdf());
        w->AddDownloadItem(server.url(QStringLiteral("/closing.pdf")), QStringLiteral("closing"),
                           QStringLiteral("pdf"), dir, QString());
        QPointer<fFileDownload> window = w;
        bool closed = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (!closed && window && window->item(0).ReceivedText().toInt() > 8000) {
                closed = true;
                prompts->answer(PromptAnswer::Yes); // "要强制关闭窗口吗？"
                window->close();
            }
        });
        user.start(10);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return window.isNull(); }, milliseconds(30'000)));
        QVERIFY(closed);
        QVERIFY(filesIn(dir).isEmpty()); // the part went with the cancelled transfer
        w = new fFileDownload;           // for cleanup()
    }

    // An answer with neither a length nor "200 OK" is fetched again whole.
    void fallbackFetchesTheWholeBody()
    {
        Route page = Route::html("<html><head><title>Not here</title></head><body>gone</body></html>");
        page.status = 404;
        page.reason = "Not Found";
        page.sendLength = false;
        server.route(QStringLiteral("/gone.pdf"), page);
        const DownloadItem it = download(QStringLiteral("/gone.pdf"), QStringLiteral("gone"));
        check(it, {Failed, "66", "66", "网页"}); // a web page: no article
        QCOMPARE(it.Extension(), QStringLiteral("htm"));
        QCOMPARE(server.requestsFor(QStringLiteral("/gone.pdf")).size(), 2);

        Route nothing = page;
        nothing.body.clear();
        server.route(QStringLiteral("/nothing.pdf"), nothing);
        const DownloadItem empty = download(QStringLiteral("/nothing.pdf"), QStringLiteral("empty"));
        check(empty, {Failed, "", "", "没有内容"});
        QVERIFY(filesIn(dir).isEmpty());
    }

    // An empty answer is not the article, under this method as under the other.
    void emptyAnswerFails()
    {
        server.route(QStringLiteral("/empty.pdf"), Route::html(""));
        const DownloadItem it = download(QStringLiteral("/empty.pdf"), QStringLiteral("nothing"));
        QCOMPARE(it.state(), Failed);
        QVERIFY(filesIn(dir).isEmpty());
    }

    // A folder under the file's name: the body, beside it, takes a free name of its own.
    void aFolderUnderTheNameIsPassedBy()
    {
        QDir(dir).mkpath(QStringLiteral("taken.pdf"));
        server.route(QStringLiteral("/taken.pdf"), Route::pdf(3000));
        const DownloadItem it = download(QStringLiteral("/taken.pdf"), QStringLiteral("taken"));
        check(it, {Finished, "3000", "3000", "100%"});
        QCOMPARE(ItemFilePath(it), dir + QStringLiteral("taken[0001].pdf"));
        QCOMPARE(Test::readFile(ItemFilePath(it)), Route::pdfBody(3000));
        QVERIFY(QFileInfo(dir + QStringLiteral("taken.pdf")).isDir());
    }

    // A folder that can be made only part of the way: the row fails, nothing lands in the part
    // made, and no box comes up from inside the transfer.
    void partMadeFolderFailsTheRow()
    {
        server.route(QStringLiteral("/part.pdf"), Route::pdf(3000));
        w->AddDownloadItem(server.url(QStringLiteral("/part.pdf")), QStringLiteral("part"),
                           QStringLiteral("pdf"), dir + QStringLiteral("a/?*/"), QString());
        const DownloadItem it = w->item(0);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        QCOMPARE(it.state(), Failed);
        QCOMPARE(it.SizeText(), QStringLiteral("下载失败"));
        QVERIFY(prompts->records().isEmpty());
        QVERIFY(QDir(dir + QStringLiteral("a")).entryList(QDir::Files).isEmpty());
    }

    void oldFileCannotBeReplaced()
    {
        control<QRadioButton>(w, "Option2")->setChecked(true); // 覆盖
        const QString old = dir + QStringLiteral("locked.pdf");
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(321, 'o'));
        f.close();
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), old}) != 0)
            QSKIP("this file system cannot make a file undeletable");
        server.route(QStringLiteral("/locked.pdf"), Route::pdf(3000));
        const DownloadItem it = download(QStringLiteral("/locked.pdf"), QStringLiteral("locked"));
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), old});
        // The new body came whole, but could not take the old file's place: the old file is as it
        // was, and nothing of the new one is left.
        check(it, {Failed, "3000", "3000", "无法替换"});
        QCOMPARE(it.FailureReason(), QStringLiteral("新文件无法替换原来的文件"));
        QCOMPARE(Test::readFile(old), QByteArray(321, 'o'));
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("locked.pdf")});
    }

    void busyControlLeavesTheRowWaiting()
    {
        w->AddDownloadItem(server.url(QStringLiteral("/ok.pdf")), QStringLiteral("later"),
                           QStringLiteral("pdf"), dir, QString());
        {
            // As if a transfer ran: a flow of the window's that waits.
            w->methodOne_ = w->flows_.start(waitsForEver());
            QVERIFY(w->DownloadBusy());
            w->Inet下载当前文件(w->item(0));
            w->methodOne_->stop();
        }
        QCOMPARE(w->item(0).state(), Waiting);
        QCOMPARE(w->item(0).SizeText(), QStringLiteral("等待重新下载"));
        QCOMPARE(w->统计未下载项数目(), 0);
        QVERIFY(!w->DownloadBusy());
    }

    void soundsAtTheirMoments()
    {
        control<QCheckBox>(w, "Check6")->setChecked(true);
        server.route(QStringLiteral("/login.pdf"),
                     Route::html("<html><head><title>Log in</title></head><body>x</body></html>"));
        const DownloadItem page = download(QStringLiteral("/login.pdf"), QStringLiteral("login"));
        QCOMPARE(page.state(), Failed);
        QCOMPARE(page.Extension(), QStringLiteral("htm"));
        QVERIFY(Test::serveUntil([&] { return sounds.contains(QStringLiteral("102.wav")); },
                                 milliseconds(20'000)));
        QCOMPARE(sounds.first(), QStringLiteral("101.wav"));

        sounds.clear();
        Route r = Route::pdf(100000);
        r.stallAfter = 100;
        server.route(QStringLiteral("/dead.pdf"), r);
        download(QStringLiteral("/dead.pdf"), QStringLiteral("dead"));
        QCOMPARE(sounds.first(), QStringLiteral("103.wav"));
    }

    void schedulerStartStopAndAutomaticOptions()
    {
        // An empty list: the first tick ends the run again.
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return !control<QTimer>(w, "Timer_Down")->isActive(); },
                                 milliseconds(20'000)));

        // Automatic start: rows waiting and the box ticked start a run by themselves.
        server.route(QStringLiteral("/auto.pdf"), Route::pdf(1000));
        w->AddDownloadItem(server.url(QStringLiteral("/auto.pdf")), QStringLiteral("auto"),
                           QStringLiteral("pdf"), dir, QString());
        control<QCheckBox>(w, "Check4")->setChecked(true);
        QVERIFY(Test::serveUntil([&] { return w->item(0).state() == Finished; }, milliseconds(20'000)));

        // Stop clears both automatic options, so nothing restarts the run.
        control<QCheckBox>(w, "Check3")->setChecked(true);
        control<QPushButton>(w, "Command31")->click();
        QVERIFY(!control<QCheckBox>(w, "Check4")->isChecked());
        QVERIFY(!control<QCheckBox>(w, "Check3")->isChecked());
        QVERIFY(!control<QTimer>(w, "Timer_Down")->isActive());
    }

    void skippedRowsAreMarkedWithoutAnyRequest()
    {
        control<QRadioButton>(w, "Option1")->setChecked(true); // 跳过
        for (const char* name : {"have1", "have2"}) {
            QFile f(dir + QString::fromLatin1(name) + QStringLiteral(".pdf"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(77, 'x'));
        }
        for (const char* name : {"have1", "have2", "new3"}) {
            server.route(QStringLiteral("/skip/%1.pdf").arg(QString::fromLatin1(name)), Route::pdf(2000));
            w->AddDownloadItem(server.url(QStringLiteral("/skip/%1.pdf").arg(QString::fromLatin1(name))),
                               QString::fromLatin1(name), QStringLiteral("pdf"), dir.chopped(1), QString());
        }
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(30'000)));
        check(w->item(0), {Finished, "77", "77", "已存在，跳过"});
        check(w->item(1), {Finished, "77", "77", "已存在，跳过"});
        check(w->item(2), {Finished, "2000", "2000", "100%"});
        QCOMPARE(w->item(0).TargetFolder(), dir); // given its separator
        QVERIFY(server.requestsFor(QStringLiteral("/skip/have1.pdf")).isEmpty());
        QVERIFY(server.requestsFor(QStringLiteral("/skip/have2.pdf")).isEmpty());
    }

    void intervalBetweenTransfers()
    {
        control<QComboBox>(w, "Combo2")->setCurrentText(QStringLiteral("1"));
        server.route(QStringLiteral("/gap/1.pdf"), Route::pdf(1000));
        server.route(QStringLiteral("/gap/2.pdf"), Route::pdf(1000));
        w->AddDownloadItem(server.url(QStringLiteral("/gap/1.pdf")), QStringLiteral("g1"),
                           QStringLiteral("pdf"), dir, QString());
        w->AddDownloadItem(server.url(QStringLiteral("/gap/2.pdf")), QStringLiteral("g2"),
                           QStringLiteral("pdf"), dir, QString());
        w->LastFinishTime = Clock::seconds() - 10; // the window has been open a while
        w->StartDownloads();
        // The last moment the first row was seen unfinished comes before it ended, however late the
        // look that saw it finished came.
        double firstNotEnded = Clock::seconds();
        QVERIFY(Test::serveUntil(
            [&] {
                if (w->item(0).state() == Finished) return true;
                firstNotEnded = Clock::seconds();
                return false;
            },
            milliseconds(20'000)));
        QVERIFY(Test::serveUntil([&] { return w->item(1).state() == Finished; }, milliseconds(20'000)));
        QVERIFY(Clock::seconds() - firstNotEnded >= 0.9);
    }

    void stopAfterFiveProblemRows()
    {
        Timing::current().supervisionTick = milliseconds(5);
        control<QTimer>(w, "Timer1")->setInterval(Timing::current().supervisionTick);
        control<QTimer>(w, "Timer_Down")->setInterval(milliseconds(150));
        control<QCheckBox>(w, "Check5")->setChecked(true);
        for (int i = 1; i <= 8; ++i) // no routes: every one is a 404 page
            w->AddDownloadItem(server.url(QStringLiteral("/problem/%1.pdf").arg(i)),
                               QStringLiteral("p%1").arg(i), QStringLiteral("pdf"), dir, QString());
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return !control<QTimer>(w, "Timer_Down")->isActive(); },
                                 milliseconds(30'000)));
        Test::serveFor(milliseconds(300));
        QCOMPARE(w->CountProblemItems(), 5);
        for (int i = 5; i < 8; ++i)
            QCOMPARE(w->item(i).state(), Waiting);
        Timing::current().supervisionTick = milliseconds(20);
    }

    // Twenty rows through the real window: PDFs, a login page behind a .pdf address, one too large,
    // one that stalls, a 404 page and a PDF without a length.
    void wholeRun()
    {
        for (int i = 1; i <= 15; ++i)
            server.route(QStringLiteral("/run/%1.pdf").arg(i), Route::pdf(2000 + 1000 * i));
        server.route(
            QStringLiteral("/run/16.pdf"),
            Route::html("<html><head><title>Sign in</title></head><body><form>login</form></body></html>"));
        server.route(QStringLiteral("/run/17.pdf"), Route::pdf(11534336));
        Route stall = Route::pdf(50000);
        stall.stallAfter = 1000;
        server.route(QStringLiteral("/run/18.pdf"), stall);
        // 19 has no route: a 404 page.
        Route chunked = Route::pdf(12345);
        chunked.chunked = true;
        server.route(QStringLiteral("/run/20.pdf"), chunked);

        for (int i = 1; i <= 20; ++i) {
            // Row 2 has row 1's title: the same-name policy numbers it.
            const QString title = QStringLiteral("Article %1: part/%1?").arg(i == 2 ? 1 : i);
            w->AddDownloadItem(server.url(QStringLiteral("/run/%1.pdf?needAccess=true").arg(i)), title,
                               QStringLiteral("pdf"), dir, QStringLiteral("https://h/results"));
        }
        w->show();
        control<QPushButton>(w, "Command4")->click();
        QVERIFY(Test::serveUntil(
            [&] { return w->检测是否下载列表完毕() && !control<QTimer>(w, "Timer_Down")->isActive(); },
            milliseconds(60000)));
        // A supervision tick writes the last counts.
        auto* counts = control<QLabel>(w, "StatusBar1Panel4");
        const QString finalCounts = QStringLiteral("总数:20 正在下载:0 等待:0 已完成:17 失败:3");
        Test::serveUntil([&] { return counts->text() == finalCounts; }, milliseconds(20'000));

        for (int i = 1; i <= 15; ++i) {
            const DownloadItem it = w->item(i - 1);
            const QString size = QString::number(2000 + 1000 * i);
            check(it, {Finished, size, size, "100%"});
        }
        QCOMPARE(w->item(0).BaseName(), QStringLiteral("Article 1 part1"));
        QCOMPARE(w->item(1).BaseName(), QStringLiteral("Article 1 part1[001]"));
        QCOMPARE(w->item(15).state(), Failed); // a sign-in page is no article
        QCOMPARE(w->item(15).Extension(), QStringLiteral("htm"));
        check(w->item(16), {Finished, "", "", "大文件，跳过"});
        QCOMPARE(w->item(17).state(), Failed);
        QCOMPARE(w->item(17).SizeText(), QStringLiteral("下载失败"));
        QCOMPARE(w->item(18).state(), Failed); // an error page is read like a file, and is no article
        QCOMPARE(w->item(18).Extension(), QStringLiteral("htm"));
        check(w->item(19), {Finished, "12345", "12345", "100%"});

        // The articles, and nothing of the rows that did not bring theirs.
        QStringList expected;
        for (int i = 1; i <= 20; ++i) {
            if (i >= 16 && i <= 19) continue;
            expected.append(i == 2 ? QStringLiteral("Article 1 part1[001].pdf")
                                   : QStringLiteral("Article %1 part%1.pdf").arg(i));
        }
        expected.sort();
        QCOMPARE(filesIn(dir), expected);
        QCOMPARE(QFileInfo(dir + QStringLiteral("Article 20 part20.pdf")).size(), 12345);
        QCOMPARE(counts->text(), finalCounts);
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::MethodOneTest)
#include "tst_methodone.moc"
