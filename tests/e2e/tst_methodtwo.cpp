/*
 * Runs the method-two download path end to end against a local FixtureServer. The first four tests
 * drive a bare Downloader: address clean-up, the name it holds taken, handing the body to the
 * caller, time-out and unload. The rest drive the fFileDownload window with several slots.
 * initTestCase starts the server once and shortens every Timing value so waits last hundreds of
 * milliseconds. init resets globals and settings and gives each test its own folder. Window tests
 * add rows, start them, poll with Test::serveUntil until the list is done, then check row states,
 * texts and files, and answer Yes before closing.
 */
#include "app/Globals.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "support/FixtureServer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "transfer/Downloader.h"
#include "userfiles/FileGate.h"
#include "widgets/ReportList.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

using Lunovex::Test::control;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

// Qt Test runs initTestCase once, then init before each private slot in turn; server lives for the
// whole case and dir is replaced per test.
class MethodTwoTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    // Ends with a slash, so file names are appended to it directly.
    QString dir;

private slots:
    void initTestCase()
    {
        // If the server cannot start, the whole case stops here rather than failing in every test.
        QVERIFY(server.start());
        Timing& t = Timing::current();
        // These go into the shared Timing object before any Downloader or window exists. A 400 ms
        // downloader time-out lets the silent and stalled routes fail within a second.
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.downloaderTick = milliseconds(20);
        t.downloaderTimeout = milliseconds(400);
        t.transferStall = milliseconds(1000);
    }

    void init()
    {
        ResetGlobals();
        // Every test runs under method "2"; switchToMethodOneMidRun is the only one that changes
        // it while running.
        SaveSetting(Setting::DownloadMethod(), QStringLiteral("2"));
        // This duplicate-name setting is what threeSlotsTenRows relies on when the second "same"
        // row becomes "same[001]".
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral("重命名"));
        dir = Test::freshFolder(QStringLiteral("m2")) + QLatin1Char('/');
    }

    void downloaderReportsAndCleansTheAddress()
    {
        server.route(QStringLiteral("/d.pdf"), Route::pdf(30000));
        Downloader d;
        QSignalSpy complete(&d, &Downloader::DownloadComplete);
        QSignalSpy progress(&d, &Downloader::DownloadProgress);
        const QString target = dir + QStringLiteral("d.pdf");
        d.BeginDownload(QStringLiteral(" ") + server.url(QStringLiteral("/d.pdf?a=1&AMP;b=2")) +
                            QStringLiteral(" "),
                        target);
        // The name is taken at once, inside the program: nothing stands under it before the body.
        QVERIFY(IsNameTaken(target));
        // The name is held without a file under it, so nothing can be seen half-written.
        QVERIFY(!QFile::exists(target));
        QVERIFY(complete.wait(20'000));
        // The first two signal arguments both equal the full 30000-byte size, and the third is the
        // target path.
        QCOMPARE(complete.first().at(0).toLongLong(), 30000);
        QCOMPARE(complete.first().at(1).toLongLong(), 30000);
        QCOMPARE(complete.first().at(2).toString(), target);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(server.requestsFor(QStringLiteral("/d.pdf")).last().path, QByteArray("/d.pdf?a=1&b=2"));
        // The whole body, beside the name it keeps taken, is the host's to place.
        const std::unique_ptr<PendingFile> body = d.takeBody();
        QVERIFY(body);
        QCOMPARE(Test::readFile(body->bodyPath()), Route::pdfBody(30000));
        // The body stays with the caller until putInPlace moves it onto the target name; false is
        // passed as the second argument.
        QCOMPARE(int(body->putInPlace(target, false)), int(Placed::Done));
        QCOMPARE(Test::readFile(target), Route::pdfBody(30000));
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("d.pdf")}); // no temporary left
    }

    void existingFileIsWholeUntilTheBodyHasCome()
    {
        Route slow = Route::pdf(40000);
        // 40000 bytes at 4000 per 20 ms takes about 200 ms, so the progress wait below falls
        // inside the transfer.
        slow.throttleBytes = 4000;
        slow.throttleMs = 20;
        server.route(QStringLiteral("/slow.pdf"), slow);
        const QString target = Test::writeFile(dir + QStringLiteral("old.pdf"), "the old file");
        // Allocated without an owner because unload ends the object's life, as
        // unloadingEndsEverythingSilently shows through its QPointer.
        auto& d = *new Downloader;
        QSignalSpy complete(&d, &Downloader::DownloadComplete);
        QSignalSpy progress(&d, &Downloader::DownloadProgress);
        d.BeginDownload(server.url(QStringLiteral("/slow.pdf")), target);
        QVERIFY(progress.wait(20'000));
        QCOMPARE(Test::readFile(target), QByteArray("the old file"));
        QVERIFY(complete.wait(20'000));
        // The download replaces nothing by itself: the host judges the body first.
        QCOMPARE(Test::readFile(target), QByteArray("the old file"));
        // The body is never taken, so unloading must drop it and leave only old.pdf in the folder.
        d.unload();
        QTRY_COMPARE_WITH_TIMEOUT(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("old.pdf")},
                                  20'000);
        QCOMPARE(Test::readFile(target), QByteArray("the old file"));
    }

    void silentServerTimesOut()
    {
        Route silent = Route::pdf(1000);
        // A 60000 ms delay against the 400 ms downloader time-out makes the error certain well
        // inside the 20 s wait.
        silent.delayMs = 60000;
        server.route(QStringLiteral("/silent.pdf"), silent);
        Downloader d;
        QSignalSpy error(&d, &Downloader::DownloadError);
        d.BeginDownload(server.url(QStringLiteral("/silent.pdf")), dir + QStringLiteral("silent.pdf"));
        QVERIFY(error.wait(20'000));
        QCOMPARE(error.first().at(0).toString(), QStringLiteral("超时"));
        // The name kept taken is let go with the row that did not get its file.
        QVERIFY(!QFile::exists(dir + QStringLiteral("silent.pdf")));
        QVERIFY(!IsNameTaken(dir + QStringLiteral("silent.pdf")));
    }

    void unloadingEndsEverythingSilently()
    {
        // 400000 bytes at 2000 per 20 ms needs about 4 s, so unload lands mid-body.
        Route slow = Route::pdf(400000);
        slow.throttleBytes = 2000;
        slow.throttleMs = 20;
        server.route(QStringLiteral("/long.pdf"), slow);
        QPointer<Downloader> d = new Downloader;
        QSignalSpy complete(d.data(), &Downloader::DownloadComplete);
        QSignalSpy error(d.data(), &Downloader::DownloadError);
        QSignalSpy progress(d.data(), &Downloader::DownloadProgress);
        d->BeginDownload(server.url(QStringLiteral("/long.pdf")), dir + QStringLiteral("long.pdf"));
        QVERIFY(progress.wait(20'000)); // unloaded in the middle of its body
        d->unload();
        // The QPointer goes null only once the Downloader is deleted, so this waits for the unload
        // to finish tearing down.
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20'000);
        // Time for any pending time-out to fire; neither signal may arrive after unload.
        Test::serveFor(milliseconds(600)); // longer than the time-out
        QVERIFY(complete.isEmpty());
        QVERIFY(error.isEmpty());
    }

    // Three slots, ten rows: PDFs, an HTML page, one too large, one that gives nothing, two of one name.
    void threeSlotsTenRows()
    {
        for (int i = 1; i <= 6; ++i) {
            Route pdf = Route::pdf(20000 + i);
            // Each PDF of about 20000 bytes takes five 4000-byte steps, roughly 100 ms, so running
            // slots overlap while the watch timer samples.
            pdf.throttleBytes = 4000; // long enough for the slots to be seen side by side
            pdf.throttleMs = 20;
            server.route(QStringLiteral("/two/%1.pdf").arg(i), pdf);
        }
        server.route(QStringLiteral("/two/page.pdf"),
                     Route::html("<html><head><title>Log in</title></head><body>x</body></html>"));
        // 11534336 bytes is 11 × 1048576, over the size limit, so the row ends Finished with the
        // skip text instead of a file.
        server.route(QStringLiteral("/two/big.pdf"), Route::pdf(11534336));
        Route nothing = Route::pdf(5000);
        // The connection closes before any body byte is sent.
        nothing.closeAfter = 0;
        server.route(QStringLiteral("/two/nothing.pdf"), nothing);
        server.route(QStringLiteral("/two/same.pdf"), Route::pdf(3333));

        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        control<QComboBox>(w, "Combo1")->setCurrentText(QStringLiteral("3"));
        const QStringList paths = {"/two/1.pdf",       "/two/2.pdf", "/two/page.pdf", "/two/big.pdf",
                                   "/two/nothing.pdf", "/two/3.pdf", "/two/same.pdf", "/two/same.pdf?copy",
                                   "/two/5.pdf",       "/two/6.pdf"};
        for (int i = 0; i < paths.size(); ++i) {
            // Both "same" paths get one base name. The "?copy" query makes the second a different
            // address, so the duplicate-name policy must rename it.
            const QString name = paths[i].startsWith(QLatin1String("/two/same"))
                                     ? QStringLiteral("same")
                                     : QStringLiteral("row%1").arg(i);
            w->AddDownloadItem(server.url(paths[i]), name, QStringLiteral("pdf"), dir, QString());
        }
        int mostSlots = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this,
                [&] { mostSlots = std::max(mostSlots, w->CountLoadedSlots() - 1); });
        // Sampling every 5 ms keeps the peak within reach of the roughly 100 ms transfers.
        watch.start(5);
        control<QPushButton>(w, "Command4")->click();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && w->CountLoadedSlots() == 1; },
                                 milliseconds(20000)));
        QVERIFY(mostSlots <= 3);
        // At least two slots must have run side by side, or the throttling did not show
        // concurrency.
        QVERIFY(mostSlots >= 2);

        const auto row = [&](int i) { return w->item(i); };
        QCOMPARE(row(0).state(), Finished);
        QCOMPARE(row(0).SizeText(), QStringLiteral("20001"));
        QCOMPARE(row(0).ProgressText(), QStringLiteral("100%"));
        QCOMPARE(QFileInfo(dir + QStringLiteral("row0.pdf")).size(), 20001);
        // Only row 2 is checked for a leftover htm file; the page is judged and thrown away, not
        // saved under either extension.
        QCOMPARE(row(2).state(), Failed);                    // a web page where the PDF was asked for
        QCOMPARE(row(2).Extension(), QStringLiteral("htm")); // as the flows that react to web pages read it
        QVERIFY(!QFile::exists(dir + QStringLiteral("row2.htm")));
        QVERIFY(!QFile::exists(dir + QStringLiteral("row2.pdf")));
        QCOMPARE(row(3).state(), Finished);
        QCOMPARE(row(3).ProgressText(), QStringLiteral("大文件，跳过"));
        QCOMPARE(row(4).state(), Failed);
        QCOMPARE(row(6).BaseName(), QStringLiteral("same"));
        QCOMPARE(row(7).BaseName(), QStringLiteral("same[001]"));
        QCOMPARE(QFileInfo(dir + QStringLiteral("same.pdf")).size(), 3333);
        QCOMPARE(QFileInfo(dir + QStringLiteral("same[001].pdf")).size(), 3333);
        for (int i : {1, 5, 8, 9})
            QCOMPARE(row(i).state(), Finished);
        // The download timer may still be running at the end, but only while the window reports
        // itself busy.
        QVERIFY(!w->DownloadBusy() || control<QTimer>(w, "Timer_Down")->isActive());
        // Answers the prompt that close may raise, so the test does not block.
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    void badServersEndInTheirStates()
    {
        Route loop;
        // The route redirects to its own path, so following it never ends.
        loop.redirectTo = "/bad/loop.pdf";
        server.route(QStringLiteral("/bad/loop.pdf"), loop);
        Route error = Route::html("<html><head><title>Server error</title></head><body>oops</body></html>");
        error.status = 500;
        error.reason = "Internal Server Error";
        server.route(QStringLiteral("/bad/500.pdf"), error);
        Route stall = Route::pdf(100000);
        // Headers are sent and then no body, leaving the transfer to the stall and time-out limits
        // set in initTestCase.
        stall.stallAfter = 0;
        server.route(QStringLiteral("/bad/stall.pdf"), stall);
        Route cut = Route::pdf(100000);
        // The connection drops after 3000 of 100000 bytes; the existing comment at 235 expects a
        // second whole-file attempt to fail too.
        cut.closeAfter = 3000;
        server.route(QStringLiteral("/bad/cut.pdf"), cut);
        server.route(QStringLiteral("/bad/empty.pdf"), Route::html(""));
        server.route(QStringLiteral("/bad/big.pdf"), Route::pdf(11534336)); // over the 10 MB limit

        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        // Combo1 is set to "4" here.
        control<QComboBox>(w, "Combo1")->setCurrentText(QStringLiteral("4"));
        for (const char* name : {"loop", "500", "stall", "cut", "empty", "big"})
            w->AddDownloadItem(server.url(QStringLiteral("/bad/%1.pdf").arg(QString::fromLatin1(name))),
                               QString::fromLatin1(name), QStringLiteral("pdf"), dir, QString());
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && w->CountLoadedSlots() == 1; },
                                 milliseconds(20000)));
        QCOMPARE(w->item(0).state(), Failed); // redirected forever
        QCOMPARE(w->item(1).state(), Failed); // an error page is saved as the page it is, no article
        QCOMPARE(w->item(1).Extension(), QStringLiteral("htm"));
        QCOMPARE(w->item(2).state(), Failed); // timed out
        QCOMPARE(w->item(3).state(), Failed); // cut short, and the whole-file attempt too
        QCOMPARE(w->item(4).state(), Failed); // an empty answer is not the article
        QCOMPARE(w->item(5).ProgressText(), QStringLiteral("大文件，跳过"));
        // Status panel 2 says how a transfer ended: every one here failed but the file too large.
        auto* panel = control<QLabel>(w, "StatusBar1Panel2");
        // Panel text can settle after the rows do, so it is polled, and QVERIFY2 prints the text
        // it last had if the wait runs out.
        QVERIFY2(Test::serveUntil([&] { return panel->text().startsWith(QStringLiteral("下载失败:")); },
                                  milliseconds(20000)),
                 qPrintable(panel->text()));
        // A row that does not end with its file leaves nothing under its name.
        for (const char* name : {"loop", "stall", "cut", "empty", "big"})
            QVERIFY2(!QFile::exists(dir + QString::fromLatin1(name) + QStringLiteral(".pdf")), name);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    void partMadeFolderFailsTheRow()
    {
        server.route(QStringLiteral("/part2.pdf"), Route::pdf(3000));
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        // The folder path puts "?*" under "a", so only part of it is expected to be made.
        w->AddDownloadItem(server.url(QStringLiteral("/part2.pdf")), QStringLiteral("part"),
                           QStringLiteral("pdf"), dir + QStringLiteral("a/?*/"), QString());
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕(); }, milliseconds(20000)));
        QCOMPARE(w->item(0).state(), Failed);
        QCOMPARE(w->item(0).SizeText(), QStringLiteral("下载失败"));
        QVERIFY(prompts.records().isEmpty());
        QVERIFY(QDir(dir + QStringLiteral("a")).entryList(QDir::Files).isEmpty());
        QVERIFY(server.requestsFor(QStringLiteral("/part2.pdf")).isEmpty());
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // "切换" to method one while slots run: the slots finish, then method one takes the rest.
    void switchToMethodOneMidRun()
    {
        Route slow = Route::pdf(60000);
        // 60000 bytes at 6000 per 20 ms takes about 200 ms per file, so the switch below lands
        // while slots are running.
        slow.throttleBytes = 6000;
        slow.throttleMs = 20;
        for (int i = 1; i <= 5; ++i)
            server.route(QStringLiteral("/switch/%1.pdf").arg(i), slow);
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        control<QComboBox>(w, "Combo1")->setCurrentText(QStringLiteral("2"));
        for (int i = 1; i <= 5; ++i)
            w->AddDownloadItem(server.url(QStringLiteral("/switch/%1.pdf").arg(i)),
                               QStringLiteral("s%1").arg(i), QStringLiteral("pdf"), dir, QString());
        control<QPushButton>(w, "Command4")->click();
        // With two slots, a count of 3 means both are loaded.
        QVERIFY(Test::serveUntil([&] { return w->CountLoadedSlots() == 3; }, milliseconds(20'000)));
        // The button switch changes the global method at once, as checked next. Running slots are
        // expected to finish and method one to take the remaining rows.
        control<QPushButton>(w, "Command26")->click();
        QCOMPARE(Globals().DownloadMethod, 1);
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        QCOMPARE(w->CountLoadedSlots(), 1);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w->item(i).state(), Finished);
            QCOMPARE(QFileInfo(dir + QStringLiteral("s%1.pdf").arg(i + 1)).size(), 60000);
        }
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A body without a length is a transfer like any other: the row shows its bytes as they come and
    // "未知" for the size until it is whole, and a slow one is not taken for stalled while bytes come
    // (here it takes three times the time-out).
    void aBodyWithoutALengthShowsItsBytes()
    {
        Route slow = Route::pdf(30000);
        slow.chunked = true;
        slow.chunkBytes = 1000;
        slow.throttleBytes = 1000;
        // 30000 bytes in 1000-byte chunks every 40 ms take about 1200 ms, three times the 400 ms
        // time-out, so only arriving bytes keep the transfer alive.
        slow.throttleMs = 40;
        server.route(QStringLiteral("/unknown.pdf"), slow);
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        w->AddDownloadItem(server.url(QStringLiteral("/unknown.pdf")), QStringLiteral("unknown"),
                           QStringLiteral("pdf"), dir, QString());
        // Taken before the start and read again after the run showing Finished, so it follows the
        // row rather than holding a snapshot.
        const DownloadItem it = w->item(0);
        QList<QPair<QString, qint64>> seen; // the size column and the bytes while it ran
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            // Samples are kept only while the row is downloading, every 20 ms, giving many points
            // across the 1.2 s transfer.
            if (it.state() == Downloading) seen.append({it.SizeText(), it.ReceivedText().toLongLong()});
        });
        watch.start(20);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        QCOMPARE(it.state(), Finished);
        QCOMPARE(it.SizeText(), QStringLiteral("30000"));
        QCOMPARE(it.ReceivedText(), QStringLiteral("30000"));
        QCOMPARE(it.ProgressText(), QStringLiteral("100%"));
        QCOMPARE(Test::readFile(dir + QStringLiteral("unknown.pdf")), Route::pdfBody(30000));
        qint64 shownBefore = 0;
        int growing = 0;
        for (const auto& [size, received] : seen) {
            // Before the first bytes, and once all of them came (the row is still downloading while
            // its file is judged, its size known by then), the size says what it should.
            if (received == 0 || received == 30000) continue;
            QCOMPARE(size, QStringLiteral("未知"));
            QVERIFY(received >= shownBefore);
            growing += received > shownBefore;
            shownBefore = received;
        }
        QVERIFY2(growing >= 3, qPrintable(QString::number(growing))); // it counted up as the bytes came
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A server that answers with a length of 0 and then sends more, unasked: the whole-body fetch that
    // follows the empty answer asks on a new connection, and the row ends with the file asked for,
    // never with those bytes as its answer.
    void unaskedBytesAfterAnEmptyAnswerAreNotTheFile()
    {
        const QByteArray forged = "%PDF-1.4 forged\n%%EOF\n";
        server.handle(QStringLiteral("/late/empty-first.pdf"), [&](const Test::ReceivedRequest&) {
            // Every request after the first gets the real 30000-byte PDF.
            if (server.requestsFor(QStringLiteral("/late/empty-first.pdf")).size() > 1)
                return Route::pdf(30000);
            Route empty;
            // Keep-alive plus lateBytes sends a whole forged response after the empty answer on
            // the same connection. Reusing it would read the forged bytes as the file.
            empty.keepAlive = true;
            empty.headers = {{"Content-Type", "application/pdf"}};
            empty.lateBytes = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                              QByteArray::number(forged.size()) + "\r\n\r\n" + forged;
            return empty;
        });
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        w->AddDownloadItem(server.url(QStringLiteral("/late/empty-first.pdf")), QStringLiteral("late"),
                           QStringLiteral("pdf"), dir, QString());
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        QCOMPARE(w->item(0).state(), Finished);
        QCOMPARE(w->item(0).ProgressText(), QStringLiteral("100%"));
        QCOMPARE(Test::readFile(dir + QStringLiteral("late.pdf")), Route::pdfBody(30000));
        const QList<Test::ReceivedRequest> asked =
            server.requestsFor(QStringLiteral("/late/empty-first.pdf"));
        QCOMPARE(asked.size(), 2);
        // The second request must use a new connection, which is how the forged bytes go unread.
        QVERIFY(asked[1].connection != asked[0].connection);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    void stopDuringTransfers()
    {
        Route slow = Route::pdf(400000);
        // 400000 bytes at 2000 per 20 ms keeps every row running for seconds, long past the stop
        // click.
        slow.throttleBytes = 2000;
        slow.throttleMs = 20;
        for (int i = 1; i <= 4; ++i)
            server.route(QStringLiteral("/stop/%1.pdf").arg(i), slow);
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        control<QComboBox>(w, "Combo1")->setCurrentText(QStringLiteral("3"));
        for (int i = 1; i <= 4; ++i)
            w->AddDownloadItem(server.url(QStringLiteral("/stop/%1.pdf").arg(i)),
                               QStringLiteral("s%1").arg(i), QStringLiteral("pdf"), dir, QString());
        control<QPushButton>(w, "Command4")->click();
        // Three slots plus one, so all three are loaded with a row each.
        QVERIFY(Test::serveUntil([&] { return w->CountLoadedSlots() == 4; }, milliseconds(20'000)));
        QVERIFY(
            Test::serveUntil([&] { return w->item(0).ReceivedText().toInt() > 0; }, milliseconds(20'000)));
        control<QPushButton>(w, "Command31")->click();
        // Command31 acts at once: slots are back to one with no waiting. The three running rows
        // become Failed and the fourth is still Waiting.
        QCOMPARE(w->CountLoadedSlots(), 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w->item(i).state(), Failed);
        QCOMPARE(w->item(3).state(), Waiting);
        const QString before = w->item(0).ReceivedText();
        // Leaves time for any late progress to arrive; the received text must stay as it was.
        Test::serveFor(milliseconds(300));
        QCOMPARE(w->item(0).ReceivedText(), before); // nothing reports into the rows any more
        QCOMPARE(w->item(0).state(), Failed);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::MethodTwoTest)
#include "tst_methodtwo.moc"
