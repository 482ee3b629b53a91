#include "app/Globals.h"
#include "app/Settings.h"
#include "download/fFileDownload.h"
#include "net/HttpGet.h"
#include "net/Network.h"
#include "store/ListKeeper.h"
#include "support/Compressed.h"
#include "support/FixtureServer.h"
#include "support/ScriptedPrompts.h"
#include "support/Serve.h"
#include "support/TestEnvironment.h"
#include "widgets/ReportList.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimer>

using Lunovex::Test::brotli;
using Lunovex::Test::deflated;
using Lunovex::Test::FixtureServer;
using Lunovex::Test::Route;
using Lunovex::Test::ScriptedPrompts;

namespace Lunovex {

namespace {

constexpr qint64 kBody = 20000;

struct Behaviour
{
    const char* name;
    Route route;
};

// Servers as they misbehave in the field, each on a path of its own.
QList<Behaviour> behaviours()
{
    const Route pdf = Route::pdf(kBody);
    QList<Behaviour> all;
    all.append({"whole", pdf});
    Route chunked = pdf;
    chunked.chunked = true;
    chunked.chunkBytes = 1000;
    all.append({"chunked-whole", chunked});

    Route cut = pdf;
    cut.closeAfter = 4000;
    all.append({"cut-before-length", cut});
    Route headersOnly = pdf;
    headersOnly.closeAfter = 0;
    all.append({"close-after-headers", headersOnly});
    Route chunkedCut = chunked;
    chunkedCut.closeAfter = 4000; // after the fourth whole chunk, without the last one
    all.append({"chunked-cut", chunkedCut});
    Route chunkedCutInside = chunked;
    chunkedCutInside.closeAfter = 3500; // inside a chunk
    all.append({"chunked-cut-inside", chunkedCutInside});
    Route chunkedReset = chunkedCut;
    chunkedReset.resetOnClose = true;
    all.append({"chunked-reset", chunkedReset});
    Route noLengthClose = pdf;
    noLengthClose.sendLength = false;
    noLengthClose.closeAfter = 4000;
    all.append({"no-length-close", noLengthClose});
    Route noLengthReset = noLengthClose;
    noLengthReset.resetOnClose = true;
    all.append({"no-length-reset", noLengthReset});

    Route redirect = Route::html("<html><body>moved <a href='/sb/whole.pdf'>here</a></body></html>");
    redirect.redirectTo = "/sb/whole.pdf";
    all.append({"redirect-with-body", redirect});
    Route loop;
    loop.redirectTo = "/sb/redirect-loop.pdf";
    all.append({"redirect-loop", loop});
    all.append({"empty", Route::html("")});
    // A server that speaks only HTTP/2 answers an HTTP/1.1 request with its frames (its settings, then
    // a going-away), as nginx's "listen ... http2" without TLS does.
    Route h2;
    h2.raw = QByteArray::fromHex("000012040000000000000300000080000400010000000500ffffff"
                                 "00000408000000000000"
                                 "7fff0000000008070000000000000000000000000001");
    all.append({"http2-frames", h2});
    Route garbage;
    garbage.raw = "HELLO THERE\r\nnothing: here\r\n\r\n%PDF-1.4 not really";
    all.append({"garbage-status", garbage});
    Route huge = pdf;
    huge.announcedLength = 2LL * 1024 * 1024 * 1024;
    all.append({"2gb-length", huge});
    Route hugeThenSilent = huge;
    hugeThenSilent.stallAfter = 0; // the length, and not a byte after it
    all.append({"2gb-length-then-silence", hugeThenSilent});
    Route error = Route::html("<html><head><title>Server error</title></head><body>oops</body></html>");
    error.status = 500;
    error.reason = "Internal Server Error";
    all.append({"error-page", error});
    // More than the size limit (10 MB) with no length to say so: as a file, and as an error page,
    // which method one fetches again whole.
    Route overNoLength = Route::pdf(11 * 1024 * 1024);
    overNoLength.sendLength = false;
    all.append({"no-length-over-the-limit", overNoLength});
    Route errorOverNoLength = overNoLength;
    errorOverNoLength.status = 500;
    errorOverNoLength.reason = "Internal Server Error";
    errorOverNoLength.headers = {{"Content-Type", "text/html"}};
    all.append({"error-no-length-over-the-limit", errorOverNoLength});

    // Compressed although nothing asked for it, framed by a length, by chunks or by the close.
    const QByteArray whole = Route::pdfBody(kBody);
    const auto compressed = [](const QByteArray& coding, const QByteArray& body) {
        Route r;
        r.body = body;
        r.headers = {{"Content-Type", "application/pdf"}, {"Content-Encoding", coding}};
        return r;
    };
    all.append({"gzip", compressed("gzip", deflated(whole, 31))});
    Route gzipChunked = compressed("gzip", deflated(whole, 31));
    gzipChunked.chunked = true;
    gzipChunked.chunkBytes = 100;
    all.append({"gzip-chunked", gzipChunked});
    Route gzipNoLength = compressed("gzip", deflated(whole, 31));
    gzipNoLength.sendLength = false;
    all.append({"gzip-no-length", gzipNoLength});
    all.append({"deflate", compressed("deflate", deflated(whole, 15))});
    Route bareNoLength = compressed("deflate", deflated(whole, -15));
    bareNoLength.sendLength = false;
    all.append({"deflate-bare-no-length", bareNoLength});
    all.append({"br", compressed("br", brotli(whole))});
    Route brNoLength = compressed("br", brotli(whole));
    brNoLength.sendLength = false;
    all.append({"br-no-length", brNoLength});
    QByteArray broken = deflated(whole, 31);
    for (qsizetype i = broken.size() / 3; i < broken.size() / 2; ++i)
        broken[i] = char(broken[i] ^ 0x5a);
    all.append({"gzip-broken", compressed("gzip", broken)});
    all.append({"gzip-mislabelled", compressed("gzip", whole)});
    // gzip's members one after another, as `cat a.gz b.gz` makes them: one body.
    all.append({"gzip-members", compressed("gzip", deflated(whole.left(kBody / 2), 31) +
                                                       deflated(whole.mid(kBody / 2), 31))});
    // A few kilobytes that decode to more than the size limit (10 MB).
    all.append({"gzip-over-the-limit", compressed("gzip", deflated(QByteArray(11 * 1024 * 1024, 'a'), 31))});

    // Chunked, without a length, slower in all than the stall limits but never silent for long.
    Route chunkedSlow = pdf;
    chunkedSlow.chunked = true;
    chunkedSlow.chunkBytes = 500;
    chunkedSlow.throttleBytes = 500;
    chunkedSlow.throttleMs = 60;
    all.append({"chunked-slow", chunkedSlow});
    // Heads as large as browsers read them, and larger.
    Route longLine = pdf;
    longLine.headers.append(qMakePair(QByteArray("X-Long"), QByteArray(100 * 1024 - 8, 'v')));
    all.append({"head-line-100k", longLine});
    Route overLongLine = pdf; // one line of 103,424 bytes: over a line's limit, well within the head's
    overLongLine.headers.append(qMakePair(QByteArray("X-Long"), QByteArray(101 * 1024 - 8, 'v')));
    all.append({"head-line-over-100k", overLongLine});
    Route hugeHead = pdf;
    for (int i = 0; i < 3; ++i)
        hugeHead.headers.append({"X-Big-" + QByteArray::number(i), QByteArray(90 * 1024, 'v')});
    all.append({"head-over-256k", hugeHead});

    // What may come where a PDF was asked for, and a body slow enough to quit in the middle of.
    Route stall = pdf;
    stall.stallAfter = 4000;
    all.append({"stall", stall});
    all.append({"sign-in", Route::html("<html><head><title>Sign in</title></head><body><form>login</form>"
                                       "</body></html>")});
    Route png;
    png.body = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") + QByteArray(3000, '\x07');
    png.headers = {{"Content-Type", "image/png"}};
    all.append({"png", png});
    Route slow = Route::pdf(400'000);
    slow.throttleBytes = 4096;
    slow.throttleMs = 20;
    all.append({"slow", slow});
    return all;
}

} // namespace

// Every misbehaving server through both methods, in the real window: a finished row is the whole
// file, a failed row leaves nothing under its name.
class ServerBehaviourTest : public QObject
{
    Q_OBJECT

    FixtureServer server;
    QString dir;
    int articles = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        for (const Behaviour& b : behaviours())
            server.route(QStringLiteral("/sb/%1.pdf").arg(QLatin1String(b.name)), b.route);
        Timing& t = Timing::current();
        t.supervisionTick = milliseconds(20);
        t.schedulingTick = milliseconds(20);
        t.downloaderTick = milliseconds(20);
        t.downloaderTimeout = milliseconds(1500);
        t.chunkWait = milliseconds(30);
        t.transferStall = milliseconds(1500);
        t.headerWait = milliseconds(3000);
    }

    void init()
    {
        ResetGlobals();
        SaveSetting(Setting::DuplicateNamePolicy(), QStringLiteral("重命名"));
        dir = Test::freshFolder(QStringLiteral("sb")) + QLatin1Char('/');
    }

    void rowMatchesItsFile_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("progress"); // "百分比": a failed row says why in short
        QTest::addColumn<QString>("file");     // the name on disk, empty: nothing at all
        QTest::addColumn<QByteArray>("bytes");

        const QByteArray whole = Route::pdfBody(kBody);
        for (int method : {1, 2}) {
            const auto row = [method](const char* behaviour) -> QTestData& {
                return QTest::addRow("%s, method %d", behaviour, method)
                       << method << QString::fromLatin1(behaviour);
            };
            row("whole") << int(Finished) << "100%"
                         << "whole.pdf" << whole;
            row("chunked-whole") << int(Finished) << "100%"
                                 << "chunked-whole.pdf" << whole;
            row("cut-before-length") << int(Failed) << "传输中断"
                                     << "" << QByteArray();
            row("close-after-headers") << int(Failed) << "传输中断"
                                       << "" << QByteArray();
            row("chunked-cut") << int(Failed) << "传输中断"
                               << "" << QByteArray();
            row("chunked-cut-inside") << int(Failed) << "传输中断"
                                      << "" << QByteArray();
            row("chunked-reset") << int(Failed) << "传输中断"
                                 << "" << QByteArray();
            // A body that ends where the connection ends: a close and a reset read alike to the
            // transport, and what came is taken; the PDF it is not whole, so the row fails after all.
            row("no-length-close") << int(Failed) << "文件不完整"
                                   << "" << QByteArray();
            row("no-length-reset") << int(Failed) << "文件不完整"
                                   << "" << QByteArray();
            row("redirect-with-body") << int(Finished) << "100%"
                                      << "redirect-with-body.pdf" << whole;
            row("redirect-loop") << int(Failed) << "重定向出错"
                                 << "" << QByteArray();
            row("empty") << int(Failed) << "没有内容"
                         << "" << QByteArray();
            row("garbage-status") << int(Failed) << "非HTTP应答"
                                  << "" << QByteArray();
            row("2gb-length") << int(Finished) << "大文件，跳过"
                              << "" << QByteArray();
            row("2gb-length-then-silence") << int(Finished) << "大文件，跳过"
                                           << "" << QByteArray();
            // An error page is read like a file, and is no article: the row says so, never "100%".
            row("error-page") << int(Failed) << "网页"
                              << "" << QByteArray();
            // A compressed body is saved as the file it stands for; a broken stream says so.
            for (const char* name : {"gzip", "gzip-chunked", "gzip-no-length", "gzip-members", "deflate",
                                     "deflate-bare-no-length", "br", "br-no-length"})
                row(name) << int(Finished) << "100%" << QString::fromLatin1(name) + QStringLiteral(".pdf")
                          << whole;
            row("gzip-broken") << int(Failed) << "解压出错"
                               << "" << QByteArray();
            row("gzip-over-the-limit") << int(Finished) << "大文件，跳过"
                                       << "" << QByteArray();
            row("no-length-over-the-limit") << int(Finished) << "大文件，跳过"
                                            << "" << QByteArray();
            row("error-no-length-over-the-limit") << int(Finished) << "大文件，跳过"
                                                  << "" << QByteArray();
            // A body without a length is a transfer like any other: a slow one ends whole.
            row("chunked-slow") << int(Finished) << "100%"
                                << "chunked-slow.pdf" << whole;
            row("head-line-100k") << int(Finished) << "100%"
                                  << "head-line-100k.pdf" << whole;
            row("head-over-256k") << int(Failed) << "应答头太大"
                                  << "" << QByteArray();
        }
    }

    void rowMatchesItsFile()
    {
        QFETCH(int, method);
        QFETCH(QString, behaviour);
        QFETCH(int, state);
        QFETCH(QString, progress);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);

        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        w->AddDownloadItem(server.url(QStringLiteral("/sb/%1.pdf").arg(behaviour)), behaviour,
                           QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        w->StartDownloads();
        QVERIFY(Test::serveUntil(
            [&] { return w->检测是否下载列表完毕() && !w->DownloadBusy() && w->CountLoadedSlots() == 1; },
            milliseconds(20000)));

        ++articles;
        QCOMPARE(int(it.state()), state);
        QCOMPARE(it.ProgressText(), progress);
        // Nothing asks for a compressed body: one comes only when a server sends it uninvited.
        for (const Test::ReceivedRequest& request : server.requests())
            QVERIFY(!request.headers.contains("accept-encoding"));
        const QStringList onDisk = QDir(dir).entryList(QDir::Files);
        if (file.isEmpty()) {
            QCOMPARE(onDisk, QStringList());
        } else {
            QCOMPARE(onDisk, QStringList{file});
            QCOMPARE(Test::readFile(dir + file), bytes);
            QCOMPARE(it.ReceivedText(), QString::number(bytes.size()));
        }
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A re-download keeps the row's earlier PDF until a whole new one has come, then the new one
    // takes exactly its place (never a numbered name beside it, never the neighbour's file), under
    // both methods and every same-name policy; a fetch that fails, breaks off or brings a sign-in
    // page leaves the earlier PDF as it was, and nothing beside it.
    void redownloadKeepsTheEarlierFile_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("passes"); // re-downloads: "选中项", then "出错项"
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("page"); // a sign-in page came last: the row says so by its extension

        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QString gone = QStringLiteral("http://127.0.0.1:%1/again.pdf").arg(closed.serverPort());
        closed.close();
        const auto sb = [this](const char* name) {
            return server.url(QStringLiteral("/sb/%1.pdf").arg(QLatin1String(name)));
        };
        for (int method : {1, 2}) {
            const auto row = [method](const char* name, const char* policy) -> QTestData& {
                return QTest::addRow("%s, %s, method %d", name, policy, method)
                       << method << QString::fromUtf8(policy);
            };
            row("server gone", "重命名") << gone << 1 << int(Failed) << false << false;
            row("cut", "重命名") << sb("cut-before-length") << 1 << int(Failed) << false << false;
            row("PDF not whole", "重命名") << sb("no-length-close") << 1 << int(Failed) << false << false;
            row("sign-in page", "重命名") << server.url(QStringLiteral("/again/signin-%1.pdf").arg(method))
                                          << 1 << int(Failed) << false << true;
            for (const char* policy : {"重命名", "跳过", "覆盖"})
                row("whole PDF", policy) << sb("whole") << 1 << int(Finished) << true << false;
            row("sign-in page, then whole PDF", "重命名")
                << server.url(QStringLiteral("/again/lapsed-%1.pdf").arg(method)) << 2 << int(Finished)
                << true << false;
        }
    }
    void redownloadKeepsTheEarlierFile()
    {
        QFETCH(int, method);
        QFETCH(QString, policy);
        QFETCH(QString, address);
        QFETCH(int, passes);
        QFETCH(int, state);
        QFETCH(bool, replaced);
        QFETCH(bool, page);
        const QByteArray signIn =
            "<html><head><title>Sign in</title></head><body><form>login</form></body></html>";
        server.route(QStringLiteral("/again/signin-%1.pdf").arg(method), Route::html(signIn));
        auto asked = std::make_shared<int>(0); // the session lapses once, then the login is back
        server.handle(QStringLiteral("/again/lapsed-%1.pdf").arg(method),
                      [asked, signIn](const Test::ReceivedRequest&) {
                          return ++*asked == 1 ? Route::html(signIn) : Route::pdf(kBody);
                      });

        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        SaveSetting(Setting::DuplicateNamePolicy(), policy);
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        const QByteArray earlier = Route::pdfBody(3000);
        const QByteArray neighbour = Route::pdfBody(4000);
        Test::writeFile(dir + QStringLiteral("again.pdf"), earlier);
        Test::writeFile(dir + QStringLiteral("again[001].pdf"), neighbour);
        w->AddDownloadItem(address, QStringLiteral("again"), QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        it.setState(Finished);
        it.setSizeText(QStringLiteral("3000"));
        it.setReceivedText(QStringLiteral("3000"));
        it.setProgressText(QStringLiteral("100%"));
        w->list()->setSelected(0, true);
        for (int pass = 0; pass < passes; ++pass) {
            w->findChild<QAction*>(pass == 0 ? QStringLiteral("menu重新下载选中项")
                                             : QStringLiteral("menu重新下载出错项"))
                ->trigger();
            QCOMPARE(it.state(), Waiting);
            QCOMPARE(Test::readFile(dir + QStringLiteral("again.pdf")), earlier); // still there meanwhile
            w->StartDownloads();
            QVERIFY(Test::serveUntil(
                [&] { return w->检测是否下载列表完毕() && !w->DownloadBusy() && w->CountLoadedSlots() == 1; },
                milliseconds(20000)));
        }

        QCOMPARE(int(it.state()), state);
        QCOMPARE(Test::readFile(dir + QStringLiteral("again.pdf")),
                 replaced ? Route::pdfBody(kBody) : earlier);
        QCOMPARE(Test::readFile(dir + QStringLiteral("again[001].pdf")), neighbour);
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("again.pdf"), QStringLiteral("again[001].pdf")}));
        // The row names its file: the new one, or the earlier one it still has (or says it got a page).
        QCOMPARE(ItemFilePath(it), dir + (page ? QStringLiteral("again.htm") : QStringLiteral("again.pdf")));
        QCOMPARE(it.EarlierFile().isEmpty(), replaced);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A file of the row's name stood in the folder before the row. Under every same-name policy and
    // both methods it is byte for byte as it was, unless a whole new PDF replaced it ("覆盖"); nothing
    // else is left beside it but a whole new PDF under a name of its own ("重命名"); and both methods
    // say the same of the same bytes. Quitting in the middle of the transfer and restoring the list
    // ("是") at the next start leaves it too.
    void aFileThatStoodThereStays_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<QString>("reason"); // why the row failed; empty: it did not
        const QString host = QStringLiteral("127.0.0.1");
        const QList<QPair<const char*, QString>> behaviours = {
            {"whole", {}},
            {"cut-before-length", QStringLiteral("与 %1 的连接中断，文件没有传完").arg(host)},
            {"stall", QStringLiteral("超时：%1 长时间没有送来数据").arg(host)},
            {"no-length-close", QStringLiteral("送来的PDF文件不完整或已损坏")},
            {"sign-in", QStringLiteral("%1 送来的是网页（登录页或出错页），不是所要的文件").arg(host)},
            {"png", QStringLiteral("%1 送来的不是PDF文件").arg(host)},
            {"quit", {}},
        };
        for (int method : {1, 2})
            for (const char* policy : {"覆盖", "重命名", "跳过"})
                for (const auto& [behaviour, reason] : behaviours)
                    QTest::addRow("%s, %s, method %d", behaviour, policy, method)
                        << method << QString::fromUtf8(policy) << QString::fromLatin1(behaviour) << reason;
    }
    void aFileThatStoodThereStays()
    {
        QFETCH(int, method);
        QFETCH(QString, policy);
        QFETCH(QString, behaviour);
        QFETCH(QString, reason);
        const bool quit = behaviour == QLatin1String("quit");
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        SaveSetting(Setting::DuplicateNamePolicy(), policy);
        ListKeeper::setEnabled(quit);
        const auto keptGoes = qScopeGuard([] {
            ListWriter::waitFor(ListKeeper::keptListPath(QStringLiteral("download-list.dat")),
                                milliseconds(30'000));
            QFile::remove(ListKeeper::keptListPath(QStringLiteral("download-list.dat")));
            ListKeeper::setEnabled(false);
        });
        const QByteArray before = Route::pdfBody(3000);
        Test::writeFile(dir + QStringLiteral("paper.pdf"), before);
        const QString path = QStringLiteral("/sb/%1.pdf").arg(quit ? QStringLiteral("slow") : behaviour);

        const qsizetype asked = server.requestsFor(path).size();
        ScriptedPrompts prompts;
        QPointer<fFileDownload> w = new fFileDownload;
        w->AddDownloadItem(server.url(path), QStringLiteral("paper"), QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        w->StartDownloads();
        if (quit) {
            // The program's end deletes the window as it is, in the middle of the transfer (unless the
            // policy skipped the row), and the next start restores the list.
            QVERIFY(Test::serveUntil([&] { return it.ReceivedText().toInt() > 0 || it.state() == Finished; },
                                     milliseconds(20000)));
            delete w;
            prompts.answer(PromptAnswer::Yes);
            w = new fFileDownload;
            // A row that was skipped finished: nothing to restore.
            QCOMPARE(w->list()->count(), policy == QStringLiteral("跳过") ? 0 : 1);
        } else {
            QVERIFY(Test::serveUntil(
                [&] { return w->检测是否下载列表完毕() && !w->DownloadBusy() && w->CountLoadedSlots() == 1; },
                milliseconds(20000)));
        }

        const bool skipped = policy == QStringLiteral("跳过");
        const bool whole = behaviour == QLatin1String("whole") && !skipped;
        QStringList expected{QStringLiteral("paper.pdf")};
        if (whole && policy == QStringLiteral("重命名")) expected << QStringLiteral("paper[001].pdf");
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
        QCOMPARE(Test::readFile(dir + QStringLiteral("paper.pdf")),
                 whole && policy == QStringLiteral("覆盖") ? Route::pdfBody(kBody) : before);
        if (whole) QCOMPARE(Test::readFile(dir + expected.last()), Route::pdfBody(kBody));
        if (skipped) {
            QCOMPARE(server.requestsFor(path).size(), asked);
            if (!quit) QCOMPARE(w->item(0).ProgressText(), QStringLiteral("已存在，跳过"));
        } else if (quit) {
            QCOMPARE(w->item(0).state(), Waiting);
            QVERIFY(w->item(0).MadeFiles().isEmpty());
        } else {
            QCOMPARE(w->item(0).state(), whole ? Finished : Failed);
            QCOMPARE(w->item(0).FailureReason(), reason);
            if (whole) QCOMPARE(ItemFilePath(w->item(0)), dir + expected.last());
            QVERIFY(w->item(0).MadeFiles().isEmpty());
        }
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A failed row says why, in words, on the row (its tooltip) and, while it is selected, in the status
    // bar, under both methods.
    void failedRowSaysWhy_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("requests"); // at the server, for the row's address

        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QString refused = QStringLiteral("http://127.0.0.1:%1/x.pdf").arg(closed.serverPort());
        closed.close();
        for (int method : {1, 2}) {
            const auto row = [method](const char* name) -> QTestData& {
                return QTest::addRow("%s, method %d", name, method) << method;
            };
            const auto at = [this](const char* behaviour) {
                return server.url(QStringLiteral("/sb/%1.pdf").arg(QLatin1String(behaviour)));
            };
            // Method two asks once more, whole, only where that may mend what went wrong: a cut.
            row("refused") << refused << "服务器 127.0.0.1 拒绝连接" << 0;
            row("cut") << at("cut-before-length") << "与 127.0.0.1 的连接中断，文件没有传完" << method;
            row("garbage") << at("garbage-status") << "127.0.0.1 的应答不是有效的HTTP应答" << 1;
            row("HTTP/2 frames") << at("http2-frames") << "127.0.0.1 的应答不是有效的HTTP应答" << 1;
            row("head too large") << at("head-over-256k") << "127.0.0.1 的应答头太大（超过256 KB）" << 1;
            row("header line too long")
                << at("head-line-over-100k") << "127.0.0.1 的应答头中有一行太长（超过100 KB）" << 1;
            row("broken gzip") << at("gzip-broken")
                               << "127.0.0.1 送来的压缩数据已损坏，或不是所标明的压缩格式" << 1;
            row("gzip that is none") << at("gzip-mislabelled")
                                     << "127.0.0.1 送来的压缩数据已损坏，或不是所标明的压缩格式" << 1;
            row("redirect loop") << at("redirect-loop") << "127.0.0.1 重定向次数过多，或转向了不允许的网址"
                                 << Network::kMaxRedirects + 1;
        }
    }
    void failedRowSaysWhy()
    {
        QFETCH(int, method);
        QFETCH(QString, address);
        QFETCH(QString, reason);
        QFETCH(int, requests);
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        const QString path = QUrl(address).path();
        const qsizetype asked = server.requestsFor(path).size();
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        w->AddDownloadItem(address, QStringLiteral("why"), QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        QCOMPARE(int(it.state()), int(Failed));
        QCOMPARE(it.FailureReason(), reason);
        if (requests > 0) QCOMPARE(server.requestsFor(path).size() - asked, requests);
        const QModelIndex name = w->list()->model()->index(0, ColumnName);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), QStringLiteral("why\n") + reason);
        auto* panel3 = w->findChild<QLabel*>(QStringLiteral("StatusBar1Panel3"));
        // Method one's panel says how the request ended, the same words after the error's number.
        if (method == 1) {
            QVERIFY2(panel3->text().startsWith(QStringLiteral("11 与主机通讯时出现了错误:")) &&
                         panel3->text().endsWith(QLatin1Char(':') + reason),
                     qPrintable(panel3->text()));
        }
        w->list()->setSelected(it.row(), false);
        w->list()->setCurrentRow(it.row());
        w->list()->setSelected(it.row(), true);
        QCOMPARE(panel3->text(), reason);
        // Another row selected, one that did not fail: the status bar no longer tells the first's
        // reason as if it were this one's. (The run is over: no row starts again.)
        w->StopDownloads();
        w->AddDownloadItem(server.url(QStringLiteral("/sb/other.pdf")), QStringLiteral("other"),
                           QStringLiteral("pdf"), dir, QString());
        const int other = w->list()->count() - 1;
        w->item(other).setState(Finished);
        w->list()->setSelected(it.row(), false);
        w->list()->setCurrentRow(other);
        w->list()->setSelected(other, true);
        QCOMPARE(panel3->text(), QString());
        w->list()->setSelected(other, false);
        w->list()->setCurrentRow(it.row());
        w->list()->setSelected(it.row(), true);
        QCOMPARE(panel3->text(), reason);
        // The row waits again: it no longer says why it failed, nor does the status bar.
        it.setState(Waiting);
        QCOMPARE(it.FailureReason(), QString());
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), QStringLiteral("why"));
        QTRY_COMPARE_WITH_TIMEOUT(panel3->text(), QString(), 20'000);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // A body that stops coming, or whose connection ends: the row shows every byte that came (also
    // those of its last moments, which no progress report followed), fails, and says why in
    // "百分比", under both methods, with and without a length.
    void aStoppedBodyShowsEveryByteThatCame_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("length");
        QTest::addColumn<bool>("cut"); // the connection ends after the bytes, else it stays silent
        // The server compressed it: the bytes counted are those that came (method two's count; method
        // one counts the bytes its file holds, the decoded ones).
        QTest::addColumn<bool>("gzip");
        // Without a length, a body that ends with its connection is whole to the transport (only its
        // PDF check finds it cut): the cut comes with a length.
        for (int method : {1, 2}) {
            for (bool length : {true, false})
                QTest::addRow("method %d, stalled, %s", method, length ? "with a length" : "without one")
                    << method << length << false << false;
            if (method == 2)
                QTest::addRow("method %d, stalled, compressed", method) << method << true << false << true;
            QTest::addRow("method %d, cut", method) << method << true << true << false;
        }
    }
    void aStoppedBodyShowsEveryByteThatCame()
    {
        QFETCH(int, method);
        QFETCH(bool, length);
        QFETCH(bool, cut);
        QFETCH(bool, gzip);
        constexpr qint64 kCame = 75'353;
        Route stopped = Route::pdf(200'000);
        if (gzip) {
            // Bytes that do not compress, so that as many come as are counted.
            QByteArray noise(200'000, Qt::Uninitialized);
            QRandomGenerator seeded(38);
            for (char& c : noise)
                c = char(seeded.bounded(256));
            stopped = Route();
            stopped.body = deflated(Route::pdfBody(1000) + noise, 31);
            stopped.headers = {{"Content-Type", "application/pdf"}, {"Content-Encoding", "gzip"}};
        }
        stopped.sendLength = length;
        (cut ? stopped.closeAfter : stopped.stallAfter) = kCame;
        stopped.closeDelayMs = 50; // the last bytes come on their own, and the end after them
        stopped.throttleBytes = 8192;
        stopped.throttleMs = 5;
        const QString path = QStringLiteral("/stopped/%1-%2-%3.pdf").arg(method).arg(length).arg(cut);
        server.route(path, stopped);
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        w->AddDownloadItem(server.url(path), QStringLiteral("stopped"), QStringLiteral("pdf"), dir,
                           QString());
        const DownloadItem it = w->item(0);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(30000)));
        QCOMPARE(int(it.state()), int(Failed));
        QCOMPARE(it.ReceivedText(), QString::number(kCame));
        const QString word = cut ? QStringLiteral("传输中断") : QStringLiteral("超时");
        QCOMPARE(it.ProgressText(), word);
        QVERIFY2(it.FailureReason().contains(cut ? QStringLiteral("中断") : QStringLiteral("超时")),
                 qPrintable(it.FailureReason()));
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // Successive articles from one server share a kept connection under both methods (method two's
    // parallel slots one each); a server that closes its kept connections costs a new one per article,
    // and every file is whole either way.
    void connectionsAreReused_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("closeIdleAfterMs"); // -1: the server keeps its connections
        QTest::addColumn<int>("mostConnections");
        QTest::newRow("kept, method 1") << 1 << -1 << 1;
        QTest::newRow("kept, method 2, three slots") << 2 << -1 << 3;
        QTest::newRow("closed by the server, method 1") << 1 << 0 << 6;
        QTest::newRow("closed by the server, method 2") << 2 << 0 << 6;
    }
    void connectionsAreReused()
    {
        QFETCH(int, method);
        QFETCH(int, closeIdleAfterMs);
        QFETCH(int, mostConnections);
        Route kept = Route::pdf(kBody);
        kept.keepAlive = true;
        kept.closeIdleAfterMs = closeIdleAfterMs;
        const QString base = QStringLiteral("/kept/%1/%2/").arg(method).arg(closeIdleAfterMs);
        for (int i = 0; i < 6; ++i)
            server.route(base + QString::number(i) + QStringLiteral(".pdf"), kept);
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        SaveSetting(Setting::ThreadCountIndex(), 2); // three slots
        ScriptedPrompts prompts;
        auto* w = new fFileDownload;
        for (int i = 0; i < 6; ++i)
            w->AddDownloadItem(server.url(base + QString::number(i) + QStringLiteral(".pdf")),
                               QStringLiteral("a%1").arg(i), QStringLiteral("pdf"), dir, QString());
        const int before = server.connectionsAccepted();
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return w->检测是否下载列表完毕() && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        const int connections = server.connectionsAccepted() - before;
        articles += 6;
        qInfo("%s: 6 articles, %d connections (%.2f per article)", QTest::currentDataTag(), connections,
              connections / 6.0);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(int(w->item(i).state()), int(Finished));
            QCOMPARE(Test::readFile(dir + QStringLiteral("a%1.pdf").arg(i)), Route::pdfBody(kBody));
        }
        QVERIFY2(connections <= mostConnections, qPrintable(QString::number(connections)));
        if (closeIdleAfterMs < 0) QVERIFY(connections < 6);
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }

    // The fault table's figure: connections the transfers opened per article asked for.
    void cleanupTestCase()
    {
        qInfo("connections per article over the whole table: %llu connections for %d articles (%.2f)",
              static_cast<unsigned long long>(HttpGet::connectionsOpened()), articles,
              articles ? double(HttpGet::connectionsOpened()) / articles : 0.0);
    }

    // A publisher that answers 429 with Retry-After: the row waits again, the run pauses as long as
    // asked (the status bar says so), and the next try fetches the file; nothing of the 429 is kept.
    void publisherPaceIsHonoured_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("429, method 1") << 1 << 429;
        QTest::newRow("429, method 2") << 2 << 429;
        QTest::newRow("503, method 1") << 1 << 503;
        QTest::newRow("503, method 2") << 2 << 503;
    }
    void publisherPaceIsHonoured()
    {
        QFETCH(int, method);
        QFETCH(int, status);
        const QString path = QStringLiteral("/pace/%1-%2.pdf").arg(method).arg(status);
        QList<qint64> askedAt;
        QElapsedTimer clock;
        clock.start();
        fFileDownload* w = nullptr;
        QString shownAtRetry;
        server.handle(path, [&](const Test::ReceivedRequest&) {
            askedAt << clock.elapsed();
            if (askedAt.size() > 1) {
                shownAtRetry = w->findChild<QLabel*>(QStringLiteral("StatusBar1Panel2"))->text();
                return Route::pdf(kBody);
            }
            Route busy =
                Route::html("<html><head><title>Too many</title></head><body>slow down</body></html>");
            busy.status = status;
            busy.reason = "Too Many Requests";
            busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
            return busy;
        });
        SaveSetting(Setting::DownloadMethod(), QString::number(method));
        ScriptedPrompts prompts;
        w = new fFileDownload;
        w->AddDownloadItem(server.url(path), QStringLiteral("paced"), QStringLiteral("pdf"), dir, QString());
        const DownloadItem it = w->item(0);
        bool pauseShown = false;
        QString saidWhileWaiting; // a row that waits again has not ended: never "完成下载"
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const QString said = w->findChild<QLabel*>(QStringLiteral("StatusBar1Panel2"))->text();
            pauseShown |= said.startsWith(QStringLiteral("服务器要求暂停下载"));
            if (it.state() == Waiting &&
                (said.startsWith(QStringLiteral("完成下载")) || said.startsWith(QStringLiteral("下载失败"))))
                saidWhileWaiting = said;
        });
        watch.start(10);
        w->StartDownloads();
        QVERIFY(Test::serveUntil([&] { return it.state() == Finished && !w->DownloadBusy(); },
                                 milliseconds(20000)));
        QCOMPARE(askedAt.size(), 2);
        QVERIFY(askedAt[1] - askedAt[0] >= 900);
        QVERIFY(pauseShown);
        QVERIFY2(saidWhileWaiting.isEmpty(), qPrintable(saidWhileWaiting));
        // The pause is over once the next request goes: its countdown no longer shows.
        QVERIFY2(!shownAtRetry.startsWith(QStringLiteral("服务器要求暂停下载")), qPrintable(shownAtRetry));
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("paced.pdf")});
        prompts.answer(PromptAnswer::Yes);
        w->close();
    }
};

} // namespace Lunovex

LUNOVEX_TEST_MAIN(Lunovex::ServerBehaviourTest)
#include "tst_serverbehaviours.moc"
